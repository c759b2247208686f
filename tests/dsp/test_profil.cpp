#include "SignauxEssai.h"
#include "analysis/Analyseur.h"
#include "analysis/PisteDuSon.h"
#include "analysis/SaturationMesuree.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using essai::Enregistrement;

constexpr double FS = 48000.0;

tolvren::Mesures mesurer(const Enregistrement& e, double fs = FS)
{
    tolvren::Analyseur a;
    a.preparer(fs, static_cast<int>(e.canaux.size()));
    a.ajouter(e.canaux[0].data(), e.canaux.size() > 1 ? e.canaux[1].data() : nullptr,
              static_cast<int>(e.canaux[0].size()));
    return a.mesures();
}

int profilDuSon(const Enregistrement& e, double fs = FS)
{
    return saturateur::pisteDuSon(e.passage(), fs, mesurer(e, fs));
}

TEST(PisteDuSon, BoucleDeBatterie)
{
    // Four hits that fall 12 dB well within 250 ms.
    const Enregistrement grave = essai::coups(FS, 2.5, 4, 50.0, 0.06);
    EXPECT_TRUE(saturateur::estPercussif(grave.passage(), FS));
    EXPECT_EQ(profilDuSon(grave), 2); // strong lows: Kick

    const Enregistrement aigu = essai::coups(FS, 2.5, 4, 9000.0, 0.03);
    EXPECT_EQ(profilDuSon(aigu), 4); // thin low end, strong 6-14 kHz: Charley / percussions

    const Enregistrement medium = essai::coups(FS, 2.5, 4, 1000.0, 0.04);
    EXPECT_EQ(profilDuSon(medium), 5); // neither: Batterie

    // The same loop at 44.1 kHz (other window length, resampled bands).
    EXPECT_EQ(profilDuSon(essai::coups(44100.0, 2.5, 4, 50.0, 0.06), 44100.0), 2);
}

TEST(PisteDuSon, DeuxCoupsNeSuffisentPas)
{
    const Enregistrement e = essai::coups(FS, 2.5, 2, 9000.0, 0.02);
    EXPECT_FALSE(saturateur::estPercussif(e.passage(), FS));
}

TEST(PisteDuSon, AttaquesQuiNeRetombentPas)
{
    // Gated tones: sharp starts, but they hold for 400 ms instead of falling.
    Enregistrement e = essai::tons(FS, 3.0, {{1000.0, 0.5}});
    for (auto& c : e.canaux)
        for (size_t i = 0; i < c.size(); ++i)
            if (std::fmod(static_cast<double>(i) / FS, 0.5) >= 0.4)
                c[i] = 0.0f;
    EXPECT_FALSE(saturateur::estPercussif(e.passage(), FS));
}

TEST(PisteDuSon, LigneDeBasse)
{
    // Tones on exact FFT bins: 35.2 Hz (band 0), 105.5 Hz (band 1), 1172 Hz (band 3).
    const double b0 = 48000.0 / 4096.0 * 3, b1 = 48000.0 / 4096.0 * 9, b3 = 48000.0 / 4096.0 * 100;
    // Band 0 holds 60 % of the energy (-2.2 dB): Sub / 808.
    const Enregistrement sub = essai::tons(
        FS, 3.0,
        {{b0, std::sqrt(0.6) * 0.5}, {b1, std::sqrt(0.2) * 0.5}, {b3, std::sqrt(0.2) * 0.5}});
    EXPECT_FALSE(saturateur::estPercussif(sub.passage(), FS));
    EXPECT_EQ(profilDuSon(sub), 7);
    // Band 0 at 45 % (-3.5 dB), so the larger low band sits between -4 and -3 dB: Basse.
    const Enregistrement basse = essai::tons(
        FS, 3.0,
        {{b0, std::sqrt(0.45) * 0.5}, {b1, std::sqrt(0.30) * 0.5}, {b3, std::sqrt(0.25) * 0.5}});
    const tolvren::Mesures m = mesurer(basse);
    ASSERT_GT(std::max(m.bandes[0], m.bandes[1]), -4.0);
    ASSERT_LE(m.bandes[0], -3.0);
    EXPECT_EQ(profilDuSon(basse), 6);
}

TEST(PisteDuSon, MixStereo)
{
    // Equal energy in every band, a little different on the right: full-range stereo material.
    const std::initializer_list<std::pair<double, double>> gauche = {
        {35.0, 0.15}, {100.0, 0.15}, {250.0, 0.15}, {900.0, 0.15}, {3500.0, 0.15}, {9000.0, 0.15}};
    const std::initializer_list<std::pair<double, double>> droite = {
        {35.0, 0.15}, {100.0, 0.12}, {250.0, 0.15}, {900.0, 0.10}, {3500.0, 0.15}, {9000.0, 0.15}};
    Enregistrement mix = essai::tons(FS, 3.0, gauche, 1);
    mix.canaux.push_back(essai::tons(FS, 3.0, droite, 1).canaux[0]);
    EXPECT_EQ(profilDuSon(mix), 11);

    // Folded to mono the bus rule cannot apply; the generic rules find the 6-14 kHz band at
    // -7.4 dB, above its -8 dB threshold.
    Enregistrement mono{{mix.canaux[0]}};
    for (size_t i = 0; i < mono.canaux[0].size(); ++i)
        mono.canaux[0][i] = 0.5f * (mix.canaux[0][i] + mix.canaux[1][i]);
    EXPECT_EQ(profilDuSon(mono), 4);
}

TEST(PisteDuSon, SilenceEtPassageEfface)
{
    EXPECT_EQ(profilDuSon(essai::silence(FS, 2.0)), 12);

    // A passage flagged as cleared is silence, whatever its buffers still hold.
    Enregistrement e = essai::coups(FS, 2.5, 4, 1000.0, 0.04);
    e.efface = true;
    EXPECT_FALSE(saturateur::estPercussif(e.passage(), FS));

    // Shorter than four windows: no onset, judged from the bands alone.
    EXPECT_FALSE(saturateur::estPercussif(essai::coups(FS, 0.035, 1, 1000.0, 0.01).passage(), FS));
}

TEST(PisteDuSon, SeulsLesDeuxPremiersCanaux)
{
    // Hits on a third channel are not looked at; on the second they are.
    Enregistrement e = essai::silence(FS, 2.5, 2);
    e.canaux.push_back(essai::coups(FS, 2.5, 4, 1000.0, 0.04, 0.9, 1).canaux[0]);
    EXPECT_FALSE(saturateur::estPercussif(e.passage(), FS));
    std::swap(e.canaux[1], e.canaux[2]);
    EXPECT_TRUE(saturateur::estPercussif(e.passage(), FS));
}

TEST(SaturationMesuree, SilenceEtPassageVide)
{
    EXPECT_EQ(saturateur::saturationMesuree(essai::silence(FS, 1.0).passage(), FS, 0, 100.0, 10.0),
              -200.0);
    EXPECT_EQ(saturateur::saturationMesuree(essai::silence(FS, 0.0).passage(), FS, 2, 50.0, 10.0),
              -200.0);
    EXPECT_EQ(saturateur::saturationMesuree(tolvren::Passage{}, FS, 2, 50.0, 10.0), -200.0);
    Enregistrement e = essai::tons(FS, 1.0, {{220.0, 0.5}});
    e.efface = true;
    EXPECT_EQ(saturateur::saturationMesuree(e.passage(), FS, 4, 100.0, 10.0), -200.0);
}

TEST(SaturationMesuree, PlusDeDeuxCanaux)
{
    Enregistrement deux = essai::tons(FS, 1.0, {{220.0, 0.5}});
    deux.canaux[1] = essai::tons(FS, 1.0, {{330.0, 0.3}}, 1).canaux[0];
    Enregistrement trois = deux;
    trois.canaux.push_back(essai::tons(FS, 1.0, {{55.0, 4.0}}, 1).canaux[0]);
    for (const int style : {0, 3})
        EXPECT_EQ(saturateur::saturationMesuree(trois.passage(), FS, style, 70.0, 10.0),
                  saturateur::saturationMesuree(deux.passage(), FS, style, 70.0, 10.0));
}

// Needs the real engine: the placeholder adds nothing, so every reading is -200.
TEST(SaturationMesuree, CroitAvecLeDrive)
{
    const Enregistrement e = essai::tons(FS, 2.0, {{110.0, 0.4}, {440.0, 0.2}}, 1);
    for (const int style : {0, 1, 2, 3, 4, 5})
    {
        const double s0 = saturateur::saturationMesuree(e.passage(), FS, style, 0.0, 10.0);
        const double s50 = saturateur::saturationMesuree(e.passage(), FS, style, 50.0, 10.0);
        const double s100 = saturateur::saturationMesuree(e.passage(), FS, style, 100.0, 10.0);
        EXPECT_LT(s0, -40.0) << "style " << style;
        EXPECT_LT(s0, s50) << "style " << style;
        EXPECT_LT(s50, s100) << "style " << style;
        EXPECT_GT(s100, -15.0) << "style " << style;
    }
}

// Needs the real engine. Two identical channels add and keep twice the energy of one, so the
// ratio is that of the one-channel passage.
TEST(SaturationMesuree, MonoCommeDoubleMono)
{
    const Enregistrement mono = essai::tons(FS, 1.0, {{150.0, 0.5}}, 1);
    const Enregistrement double_ = essai::tons(FS, 1.0, {{150.0, 0.5}}, 2);
    const double a = saturateur::saturationMesuree(mono.passage(), FS, 1, 60.0, 10.0);
    const double b = saturateur::saturationMesuree(double_.passage(), FS, 1, 60.0, 10.0);
    EXPECT_GT(a, -200.0);
    EXPECT_NEAR(a, b, 1e-6);
}

} // namespace
