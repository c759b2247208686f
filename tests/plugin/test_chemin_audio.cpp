// The processor's audio path around the engine: latency, exactness, block-size invariance,
// bypass and the meter block.
#include "Tampons.h"
#include "processor/FilMesures.h"
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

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

// Any finite input, up to the largest float, gives finite output in every style with Auto Gain
// on or off, and leaves no state behind: once the engine's smoothing has forgotten a spike (or
// a burst of full-range square), the output is that of the same input without it, within
// 1e-6. That takes a second (the DC remover's 3 Hz is the slowest), three for Tube, whose bias
// follows the level through an 80 ms release: about 1.5 s to forget a 1000x spike, 2.5 s a
// burst at the clamp. With Auto Gain off, sample for sample; with it on, once the correction
// each applies is taken out (the spike's energy stays in the loudness follower as long as its
// 0.8 s smoothing takes to forget it, about ten seconds for one at the clamp). The input is
// clamped where it enters: every spike beyond the bound gives the same output as the largest.
TEST(CheminAudio, PointesFiniesEtOubliees)
{
    constexpr double FS = 48000.0;
    constexpr int BLOC = 256, DEBUT = 4800, SALVE = 480;
    constexpr int COURT = DEBUT + 2400; // enough to compare the spikes beyond the bound
    const float grand = std::numeric_limits<float>::max();
    const auto base = bruitRose(2, DEBUT + SALVE + 3 * 48000 + 10 * BLOC, 31);
    struct Rendu
    {
        juce::AudioBuffer<float> audio;
        std::vector<float> gainsDb; // Auto Gain's correction after each block
    };
    // A spike of `pointe` on both channels at DEBUT, or with pointe 0 a square of +-FLT_MAX
    // from DEBUT for SALVE samples; no change to the input with pointe -1.
    auto rendre = [&](int style, bool autoGain, float pointe, int longueur)
    {
        auto entree = base;
        for (int c = 0; c < 2; ++c)
            if (pointe == 0.0f)
                for (int i = DEBUT; i < DEBUT + SALVE; ++i)
                    entree.setSample(c, i, (i / 24) % 2 ? grand : -grand);
            else if (pointe > 0.0f)
                entree.setSample(c, DEBUT, pointe);
        VelmoraProcessor p(VelmoraProcessor::Lien::Aucun);
        regler(p, "style", static_cast<float>(style));
        regler(p, "drive", 100.0f);
        regler(p, "caractere", 50.0f);
        regler(p, "ton", 50.0f);
        regler(p, "coupeBas", 100.0f);
        regler(p, "autoGain", autoGain ? 1.0f : 0.0f);
        p.prepareToPlay(FS, BLOC);
        Rendu r{juce::AudioBuffer<float>(2, longueur), {}};
        r.audio.copyFrom(0, 0, entree, 0, 0, longueur);
        r.audio.copyFrom(1, 0, entree, 1, 0, longueur);
        juce::MidiBuffer midi;
        for (int i = 0; i < longueur; i += BLOC)
        {
            juce::AudioBuffer<float> vue(r.audio.getArrayOfWritePointers(), 2, i,
                                         std::min(BLOC, longueur - i));
            p.processBlock(vue, midi);
            r.gainsDb.push_back(p.gainAuto.load());
        }
        int nonFinis = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < longueur; ++i)
                nonFinis += std::isfinite(r.audio.getSample(c, i)) ? 0 : 1;
        EXPECT_EQ(nonFinis, 0);
        return r;
    };
    for (int style = 0; style < 6; ++style)
        for (bool autoGain : {false, true})
        {
            const int apres = DEBUT + SALVE + (style == saturateur::Tube ? 3 : 1) * 48000,
                      total = apres + 10 * BLOC;
            const Rendu sans = rendre(style, autoGain, -1.0f, total);
            for (float pointe : {3e38f, 1e3f, 0.0f})
            {
                SCOPED_TRACE(juce::String(style) + (autoGain ? " auto gain, " : " ") +
                             (pointe == 0.0f ? juce::String("square") : juce::String(pointe)));
                const Rendu avec = rendre(style, autoGain, pointe, total);
                // Output over Auto Gain's correction, at the last sample of each block.
                for (auto b = static_cast<size_t>(apres / BLOC); b < avec.gainsDb.size(); ++b)
                    for (int c = 0; c < 2; ++c)
                    {
                        const int i = std::min(static_cast<int>(b + 1) * BLOC, total) - 1;
                        const double y = avec.audio.getSample(c, i) *
                                         std::pow(10.0, -avec.gainsDb[b] / 20.0),
                                     attendu = sans.audio.getSample(c, i) *
                                               std::pow(10.0, -sans.gainsDb[b] / 20.0);
                        ASSERT_NEAR(y, attendu, 1e-6) << c << ' ' << i;
                    }
                if (!autoGain)
                    for (int c = 0; c < 2; ++c)
                        for (int i = apres; i < total; ++i)
                        {
                            ASSERT_NEAR(avec.audio.getSample(c, i), sans.audio.getSample(c, i),
                                        1e-6)
                                << c << ' ' << i;
                        }
                if (pointe == 3e38f)
                {
                    const Rendu plusGrande = rendre(style, autoGain, grand, COURT);
                    for (float autre : {1e30f, 1e19f, 1e10f})
                        EXPECT_TRUE(essai::identiques(rendre(style, autoGain, autre, COURT).audio,
                                                      plusGrande.audio))
                            << autre;
                    juce::AudioBuffer<float> debut(2, COURT);
                    for (int c = 0; c < 2; ++c)
                        debut.copyFrom(c, 0, avec.audio, c, 0, COURT);
                    EXPECT_TRUE(essai::identiques(debut, plusGrande.audio));
                }
            }
        }
}

} // namespace
