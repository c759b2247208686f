#include "processor/FilMesures.h"
#include "processor/Instantane.h"
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using Jeu = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout agencement(const Jeu& entree, const Jeu& sortie)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add(entree);
    l.outputBuses.add(sortie);
    return l;
}

TEST(Processeur, ReponsesFixesAuHote)
{
    VelmoraProcessor p;
    EXPECT_EQ(p.getName(), "Velmora");
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_EQ(p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE(p.hasEditor());
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "");
    EXPECT_EQ(p.getBus(true, 0)->getName(), "Entree");
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Sortie");
    EXPECT_EQ(p.getTotalNumInputChannels(), 2);
    EXPECT_EQ(p.getTotalNumOutputChannels(), 2);
}

TEST(Processeur, AgencementsAcceptesEtRefuses)
{
    VelmoraProcessor p;
    EXPECT_TRUE(p.checkBusesLayoutSupported(agencement(Jeu::mono(), Jeu::mono())));
    EXPECT_TRUE(p.checkBusesLayoutSupported(agencement(Jeu::stereo(), Jeu::stereo())));
    EXPECT_FALSE(p.checkBusesLayoutSupported(agencement(Jeu::mono(), Jeu::stereo())));
    EXPECT_FALSE(p.checkBusesLayoutSupported(agencement(Jeu::stereo(), Jeu::mono())));
    EXPECT_FALSE(p.checkBusesLayoutSupported(agencement(Jeu::disabled(), Jeu::disabled())));
    EXPECT_FALSE(p.checkBusesLayoutSupported(agencement(Jeu::createLCR(), Jeu::createLCR())));
    EXPECT_FALSE(p.checkBusesLayoutSupported(agencement(Jeu::quadraphonic(), Jeu::quadraphonic())));
}

TEST(Processeur, ArrondisDeLInstantane)
{
    struct Cas
    {
        float brut[8];
        saturateur::Reglages attendu;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // style: halves to even; the others: halves away from zero (Drive and Output on 0.1).
    const Cas cas[] = {
        {{2.5f, 0.25f, 0.5f, -0.5f, 99.5f, 49.5f, -0.25f, 0.51f},
         {2, 0.3f, 1, -1, 100, 50, -0.3f, true}},
        {{3.5f, 0.04f, -1.5f, 1.5f, 10.4f, 0.5f, 33.33f, 0.5f},
         {4, 0.0f, -2, 2, 10, 1, 33.3f, false}},
        {{9.0f, 100.0f, 100.0f, -100.0f, 1000.0f, 100.0f, 18.0f, 1.0f},
         {5, 100.0f, 100, -100, 1000, 100, 18.0f, true}},
        {{-2.0f, 0.0f, 0.0f, 0.0f, 10.0f, 0.0f, -18.0f, 0.0f},
         {0, 0.0f, 0, 0, 10, 0, -18.0f, false}},
    };
    for (const auto& c : cas)
    {
        const auto r = velmora::instantane(c.brut);
        EXPECT_EQ(r.style, c.attendu.style);
        EXPECT_FLOAT_EQ(r.drive, c.attendu.drive);
        EXPECT_EQ(r.ton, c.attendu.ton);
        EXPECT_EQ(r.caractere, c.attendu.caractere);
        EXPECT_EQ(r.coupeBas, c.attendu.coupeBas);
        EXPECT_EQ(r.mix, c.attendu.mix);
        EXPECT_FLOAT_EQ(r.sortie, c.attendu.sortie);
        EXPECT_EQ(r.autoGain, c.attendu.autoGain);
    }
    // A NaN style from a hostile host becomes Warm; other NaNs reach the engine, which
    // replaces them with its defaults.
    const float hostile[8] = {nan, nan, nan, nan, nan, nan, nan, nan};
    const auto r = velmora::instantane(hostile);
    EXPECT_EQ(r.style, 0);
    EXPECT_FALSE(r.autoGain);
}

TEST(Processeur, CanauxEnTropEffacesEtBlocsVides)
{
    VelmoraProcessor p;
    p.setBusesLayout(agencement(Jeu::mono(), Jeu::mono()));
    p.prepareToPlay(48000.0, 256);

    juce::AudioBuffer<float> bloc(3, 256);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            bloc.setSample(c, i, 0.25f);
    juce::MidiBuffer midi;
    p.processBlock(bloc, midi);
    for (int c = 1; c < 3; ++c)
        EXPECT_EQ(bloc.getMagnitude(c, 0, 256), 0.0f) << c;
    EXPECT_GT(p.creteEntree.load(), 0.24f);

    // Zero-length blocks and blocks with too few channels change nothing.
    const int position = p.positionAnneau.load();
    juce::AudioBuffer<float> vide(2, 0);
    p.processBlock(vide, midi);
    juce::AudioBuffer<float> rien(0, 64);
    p.processBlock(rien, midi);
    EXPECT_EQ(p.positionAnneau.load(), position);
}

// The peaks skip a NaN, wherever it lies, and keep the largest finite magnitude.
TEST(Processeur, CretesSautentLesNaN)
{
    VelmoraProcessor p;
    p.filMesures->stopThread(2000); // it takes the peaks every 300 ms
    p.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> bloc(2, 256);
    for (int i = 0; i < 256; ++i)
    {
        bloc.setSample(0, i, i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.25f);
        bloc.setSample(1, i, i == 201 ? -0.75f : 0.5f);
    }
    juce::MidiBuffer midi;
    p.processBlock(bloc, midi);
    EXPECT_EQ(p.creteEntree.load(), 0.75f);
    EXPECT_EQ(p.creteEntreeEcran.load(), 0.75f);
    EXPECT_TRUE(std::isfinite(p.creteSortie.load()));
}

TEST(Processeur, EntreeHostileNeFaitPasPlanter)
{
    VelmoraProcessor p;
    p.prepareToPlay(44100.0, 512);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    juce::AudioBuffer<float> bloc(2, 512);
    juce::MidiBuffer midi;
    for (int essai = 0; essai < 4; ++essai)
    {
        for (int i = 0; i < 512; ++i)
        {
            bloc.setSample(0, i, i % 3 == 0 ? nan : (i % 3 == 1 ? inf : -inf));
            bloc.setSample(1, i, 1e-42f);
        }
        p.processBlock(bloc, midi);
        p.processBlockBypassed(bloc, midi);
    }
    for (float v : {p.creteEntree.load(), p.creteSortie.load(), p.creteEntreeEcran.load(),
                    p.creteSortieEcran.load(), p.gainAuto.load(), p.saturationDb.load()})
        EXPECT_TRUE(std::isfinite(v));
    for (double v :
         {p.sommeAjout.load(), p.sommeSec.load(), p.carresEntree.load(), p.carresSortie.load()})
        EXPECT_TRUE(std::isfinite(v));
    for (int k = 0; k < VelmoraProcessor::TAILLE_ANNEAU; ++k)
        ASSERT_TRUE(std::isfinite(p.anneauEntree[static_cast<size_t>(k)].load()) &&
                    std::isfinite(p.anneauSortie[static_cast<size_t>(k)].load()) &&
                    std::isfinite(p.anneauAjout[static_cast<size_t>(k)].load()));
}

} // namespace
