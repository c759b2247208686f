// The processor's audio path around the engine: latency, exactness, block-size invariance,
// bypass and the meter block.
#include "Tampons.h"
#include "processor/FilMesures.h"
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

juce::AudioBuffer<float> bruitRose(int canaux, int n, unsigned graine)
{
    juce::AudioBuffer<float> b(canaux, n);
    juce::Random alea(graine);
    for (int c = 0; c < canaux; ++c)
    {
        float etat = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            etat = 0.97f * etat + 0.1f * (alea.nextFloat() - 0.5f);
            b.setSample(c, i, etat + 0.3f * std::sin(0.01f * static_cast<float>(i * (c + 1))));
        }
    }
    return b;
}

void regler(VelmoraProcessor& p, const char* id, float v)
{
    auto* q = p.parametres.getParameter(id);
    q->setValueNotifyingHost(q->convertTo0to1(v));
}

// Processes `entree` in blocks of `taille`, returning the output.
juce::AudioBuffer<float> traiter(VelmoraProcessor& p, const juce::AudioBuffer<float>& entree,
                                 int taille, bool contourne = false)
{
    juce::AudioBuffer<float> b(entree);
    juce::MidiBuffer midi;
    for (int i = 0; i < b.getNumSamples(); i += taille)
    {
        juce::AudioBuffer<float> vue(b.getArrayOfWritePointers(), b.getNumChannels(), i,
                                     std::min(taille, b.getNumSamples() - i));
        if (contourne)
            p.processBlockBypassed(vue, midi);
        else
            p.processBlock(vue, midi);
    }
    return b;
}

TEST(CheminAudio, LatenceRapporteeParTaux)
{
    struct Cas
    {
        double frequence;
        int latence;
    };
    for (const auto& c : {Cas{44100, 104}, Cas{48000, 104}, Cas{88200, 102}, Cas{96000, 102},
                          Cas{176400, 99}, Cas{192000, 99}, Cas{22050, 104}})
    {
        VelmoraProcessor p;
        p.prepareToPlay(c.frequence, 512);
        EXPECT_EQ(p.getLatencySamples(), c.latence) << c.frequence;
        EXPECT_EQ(static_cast<int>(p.retardMono.size()), c.latence);
    }
}

TEST(CheminAudio, MixZeroEstLEntreeRetardeeAuBitPres)
{
    for (double frequence : {44100.0, 96000.0, 192000.0})
        for (int canaux : {1, 2})
        {
            SCOPED_TRACE(juce::String(frequence) + " Hz, " + juce::String(canaux) + " ch");
            VelmoraProcessor p;
            juce::AudioProcessor::BusesLayout l;
            const auto jeu =
                canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            l.inputBuses.add(jeu);
            l.outputBuses.add(jeu);
            ASSERT_TRUE(p.setBusesLayout(l));
            regler(p, "mix", 0.0f);
            regler(p, "drive", 90.0f);
            regler(p, "style", 4.0f);
            p.prepareToPlay(frequence, 512);
            const int latence = p.getLatencySamples();
            const auto entree = bruitRose(canaux, 6000, 3);
            const auto sortie = traiter(p, entree, 333);
            for (int c = 0; c < canaux; ++c)
            {
                for (int i = 0; i < latence; ++i)
                    ASSERT_EQ(sortie.getSample(c, i), 0.0f);
                ASSERT_EQ(std::memcmp(sortie.getReadPointer(c, latence), entree.getReadPointer(c),
                                      sizeof(float) * static_cast<size_t>(6000 - latence)),
                          0);
            }
        }
}

TEST(CheminAudio, SortieIndependanteDuDecoupageDesBlocs)
{
    const auto entree = bruitRose(2, 12000, 8);
    juce::AudioBuffer<float> reference;
    for (int taille : {2500, 1, 7, 32, 1000, 4096})
    {
        VelmoraProcessor p;
        regler(p, "style", 2.0f);
        regler(p, "drive", 70.0f);
        regler(p, "coupeBas", 150.0f);
        regler(p, "ton", 40.0f);
        regler(p, "mix", 80.0f);
        p.prepareToPlay(48000.0, 512);
        const auto sortie = traiter(p, entree, taille);
        if (taille == 2500)
        {
            reference = sortie;
            // Ring counter and sums advanced by the whole input, whatever the slicing.
            EXPECT_EQ(p.positionAnneau.load(), 12000);
            EXPECT_EQ(p.nombreEchantillons.load(), 12000);
        }
        else
            EXPECT_TRUE(essai::identiques(sortie, reference)) << "block size " << taille;
    }
}

TEST(CheminAudio, SilenceDonneDesZerosExactsEtNeDatePasLeSon)
{
    VelmoraProcessor p;
    regler(p, "drive", 100.0f);
    regler(p, "caractere", 100.0f);
    regler(p, "sortie", 18.0f);
    p.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> silence(2, 5000);
    silence.clear();
    for (int i = 0; i < 5000; ++i)
        silence.setSample(0, i,
                          (i % 2 ? 1.0f : -1.0f) * 0.0009f); // below the 0.001 sound threshold
    const auto sortie = traiter(p, silence, 512);
    EXPECT_EQ(p.dernierSonMs.load(), 0.0);

    VelmoraProcessor q;
    q.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> zeros(2, 5000);
    zeros.clear();
    const auto z = traiter(q, zeros, 480);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(z.getMagnitude(c, 0, 5000), 0.0f) << "channel " << c;
}

TEST(CheminAudio, ContournementRejointLEntreeRetardee)
{
    VelmoraProcessor p;
    // The measurement thread takes (and zeroes) the peaks every 300 ms; stopped here so that
    // only the processing calls can move them, however slow the build.
    p.filMesures->stopThread(2000);
    regler(p, "drive", 80.0f);
    regler(p, "sortie", -6.0f);
    p.prepareToPlay(48000.0, 512);
    const int latence = p.getLatencySamples();
    const auto entree = bruitRose(2, 48000, 21);
    traiter(p, entree, 512); // playing, saturated
    const float creteAvant = p.creteEntree.load();
    const auto sortie = traiter(p, entree, 512, true);
    // After the settings glide (a few ms), the host hears the input delayed by the latency.
    for (int c = 0; c < 2; ++c)
        for (int i = 4800; i < 48000; ++i)
            ASSERT_EQ(sortie.getSample(c, i), entree.getSample(c, i - latence)) << i;
    // The measurement thread's peaks do not move while bypassed; the display keeps moving.
    EXPECT_EQ(p.creteEntree.load(), creteAvant);
    EXPECT_EQ(p.positionAnneau.load(), 96000);
}

TEST(CheminAudio, ReprepararRepartDuSilence)
{
    VelmoraProcessor p;
    regler(p, "drive", 100.0f);
    p.prepareToPlay(48000.0, 512);
    auto fort = bruitRose(2, 20000, 4);
    fort.applyGain(3.0f);
    traiter(p, fort, 512);
    p.prepareToPlay(96000.0, 512);
    juce::AudioBuffer<float> zeros(2, 4000);
    zeros.clear();
    const auto z = traiter(p, zeros, 512);
    EXPECT_EQ(z.getMagnitude(0, 4000), 0.0f);
    EXPECT_EQ(p.getLatencySamples(), 102);
}

} // namespace
