#include "OutilsEditeur.h"
#include "editor/Ecran.h"
#include "editor/Formats.h"
#include "editor/Harmoniques.h"
#include "editor/Textes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

class Ecran : public ::testing::Test
{
protected:
    VelmoraProcessor p;
    VelmoraEditor::Ecran e{p};

    void SetUp() override { e.setSize(988, 240); }
    void poser(const char* id, float v)
    {
        auto& q = *p.parametres.getParameter(id);
        q.setValueNotifyingHost(q.convertTo0to1(v));
    }
    // The column of the spectrum zone that shows frequency f.
    size_t colonne(double f) const
    {
        return (size_t)(std::log(f / 30.0) / std::log(666.6667) * e.zoneSpectre.getWidth());
    }
};

TEST_F(Ecran, WarmImpairNAjouteAucunePaire)
{
    for (double amplitude : {0.05, 0.5, 1.0})
    {
        const auto h = saturateur::analyserHarmoniques(
            saturateur::forme(0, 100.0, -100.0, 768000.0), amplitude);
        for (size_t n : {2u, 4u, 6u, 8u, 10u})
            EXPECT_EQ(h.niveaux[n], -100.0f) << "amplitude " << amplitude << ", H" << n;
        EXPECT_GT(h.niveaux[3], -90.0f);
        EXPECT_GT(h.thd, 0.0f);
    }
    // And the display computes them for the current settings.
    poser("style", 0.0f);
    poser("caractere", -100.0f);
    e.actualiser();
    for (size_t n : {2u, 4u, 6u, 8u, 10u})
        EXPECT_EQ(e.harmoniques[n], -100.0f) << n;
    EXPECT_GT(e.harmoniques[3], -90.0f);
}

TEST_F(Ecran, HarmoniquesContreUneFFT)
{
    // Independent reference: a 512-point FFT of the same samples of the curve.
    juce::dsp::FFT fft(9);
    for (int style = 0; style < 5; ++style)
    {
        const auto f = saturateur::forme(style, 70.0, 30.0, 768000.0);
        const double amplitude = 0.7;
        std::vector<float> x(1024, 0.0f);
        for (int i = 0; i < 512; ++i)
            x[(size_t)i] = (float)saturateur::courbe(
                f, amplitude * std::sin(2.0 * std::numbers::pi * (i + 0.5) / 512));
        fft.performFrequencyOnlyForwardTransform(x.data());
        const auto h = saturateur::analyserHarmoniques(f, amplitude);
        double somme = 0.0;
        for (size_t n = 2; n <= 10; ++n)
        {
            const double db = 20.0 * std::log10(x[n] / x[1] + 1e-12);
            if (db > -60.0) // float FFT: deeper levels carry its rounding
            {
                EXPECT_NEAR(h.niveaux[n], db, 0.01) << "style " << style << ", H" << n;
            }
            somme += (double)x[n] * x[n];
        }
        EXPECT_NEAR(h.thd, 100.0 * std::sqrt(somme) / x[1], 1e-3 * h.thd + 1e-4) << style;
    }
}

TEST_F(Ecran, LegendeDuBitAQuaranteHuitKilohertz)
{
    p.prepareToPlay(48000.0, 512);
    ASSERT_EQ(p.moteur.facteur, 16);
    poser("style", 5.0f);
    poser("caractere", 0.0f);
    poser("drive", 0.0f);
    EXPECT_EQ(e.legendeCourbe(), fr("LA COURBE · BIT · 24,0 BITS"));
    poser("drive", 100.0f);
    EXPECT_EQ(e.legendeCourbe(), fr("LA COURBE · BIT · 3,0 BITS · 2,0 KHZ"));
    poser("style", 0.0f);
    EXPECT_EQ(e.legendeCourbe(), fr("LA COURBE · WARM"));
}

TEST_F(Ecran, SilenceDepuisLeDebut)
{
    for (int i = 0; i < 5; ++i)
        e.actualiser();
    EXPECT_TRUE(e.inviteVisible());
    EXPECT_FALSE(e.ajouteVisible());
    EXPECT_EQ(e.creteLissee, 0.0f);
    EXPECT_EQ(e.niveauHarmoniques, 0.5f); // a sine at -6 dBFS
    EXPECT_EQ(formats::niveauTest(e.creteLissee, e.niveauHarmoniques), fr("à −6 dBFS"));
    EXPECT_LE(e.niveaux.efficaceSortie, -60.0f);
    EXPECT_LE(e.niveaux.creteTenueEntree, -60.0f);
    for (auto* c : {&e.colonnesEntree, &e.colonnesSortie, &e.colonnesAjout})
        for (float v : *c)
            ASSERT_EQ(v, -100.0f);
}

TEST_F(Ecran, SinusPleineEchelle)
{
    p.prepareToPlay(48000.0, 512);
    essai::jouer(p, 0.5, 1.0f, 1000.0); // 48 samples a period: the peak sample is exactly 1
    e.actualiser();
    EXPECT_NEAR(e.niveaux.efficaceEntree, 0.0f, 0.02f);
    EXPECT_NEAR(e.niveaux.creteTenueEntree, 0.0f, 1e-4f);
    EXPECT_EQ(e.creteLissee, 1.0f);
    EXPECT_FALSE(e.inviteVisible());
    EXPECT_TRUE(e.ajouteVisible());
    // The spectra are calibrated so that a full-scale sine reads about 0 dB.
    EXPECT_NEAR(e.colonnesEntree[colonne(1000.0)], 0.0f, 1.5f);
    EXPECT_LT(e.colonnesEntree[colonne(300.0)], -40.0f);
    EXPECT_LT(e.colonnesEntree[colonne(5000.0)], -40.0f);
    // Harmonics follow the input peak.
    EXPECT_EQ(e.niveauHarmoniques, 1.0f);
}

// Days of sound with the window closed: nobody takes the sums, and the sample count passes
// 2^31 without wrapping, so the window's first reading is the true level.
TEST_F(Ecran, JoursSansFenetreLeNiveauResteJuste)
{
    p.prepareToPlay(48000.0, 512);
    const std::int64_t deja = (std::int64_t{1} << 31) - 1000;
    p.nombreEchantillons.store(deja);
    p.carresEntree.store(0.5 * static_cast<double>(deja)); // a full-scale sine all along
    essai::jouer(p, 0.5, 1.0f, 1000.0);
    EXPECT_GT(p.nombreEchantillons.load(), std::int64_t{1} << 31);
    e.actualiser();
    EXPECT_NEAR(e.niveaux.efficaceEntree, 0.0f, 0.02f);
}

TEST_F(Ecran, SinusGraveDansLesColonnesPlusEtroitesQuUnBin)
{
    p.prepareToPlay(48000.0, 512);
    essai::jouer(p, 0.5, 1.0f, 93.75); // bin 8 of 4096 at 48 kHz
    e.actualiser();
    EXPECT_NEAR(e.colonnesEntree[colonne(93.75)], 0.0f, 1.5f);
    EXPECT_LT(e.colonnesEntree[colonne(40.0)], -30.0f);
}

TEST_F(Ecran, LesSpectresSAffaissentApresTroisToursSansSon)
{
    p.prepareToPlay(48000.0, 512);
    essai::jouer(p, 0.2, 0.5f, 440.0);
    e.actualiser();
    const auto avant = e.colonnesSortie;
    ASSERT_GT(*std::max_element(avant.begin(), avant.end()), -40.0f);
    for (int i = 0; i < 3; ++i)
    {
        e.actualiser();
        EXPECT_EQ(e.colonnesSortie, avant) << "tick " << i + 1;
    }
    for (int tour = 1; tour <= 2; ++tour)
    {
        e.actualiser();
        for (size_t i = 0; i < avant.size(); ++i)
            ASSERT_NEAR(e.colonnesSortie[i], std::max(avant[i] - 1.2f * (float)tour, -100.0f),
                        1e-4f)
                << "column " << i;
    }
    // New sound brings the spectra back at once.
    essai::jouer(p, 0.1, 0.5f, 440.0);
    e.actualiser();
    EXPECT_EQ(e.toursSansSon, 0);
    EXPECT_NEAR(e.colonnesSortie[colonne(440.0)], avant[colonne(440.0)], 1.0f);
}

TEST_F(Ecran, LesNiveauxRetombentEtLaCreteTient)
{
    p.prepareToPlay(48000.0, 512);
    essai::jouer(p, 0.2, 0.5f, 440.0);
    e.actualiser();
    const float efficace = e.niveaux.efficaceEntree, crete = e.niveaux.creteTenueEntree;
    EXPECT_NEAR(crete, 20.0f * std::log10(0.5f), 0.05f);
    for (int i = 1; i <= 30; ++i)
    {
        e.actualiser();
        EXPECT_NEAR(e.niveaux.efficaceEntree, std::max(efficace - 0.8f * (float)i, -70.0f), 1e-3f);
        EXPECT_EQ(e.niveaux.creteTenueEntree, crete) << "tick " << i;
    }
    e.actualiser(); // the hold ends after 30 ticks
    EXPECT_EQ(e.niveaux.creteTenueEntree, -70.0f);
}

TEST_F(Ecran, ZoneDeSpectrePlusEtroiteQuUnPixel)
{
    p.prepareToPlay(48000.0, 512);
    // W - S - 446 with S = 180: 1, 0 and negative widths.
    for (int largeur : {627, 626, 620, 300})
    {
        e.setSize(largeur, 240);
        ASSERT_EQ(e.colonnesEntree.size(), 1u) << largeur;
        essai::jouer(p, 0.1, 0.5f, 440.0);
        e.actualiser();
        for (auto* c : {&e.colonnesEntree, &e.colonnesSortie, &e.colonnesAjout})
        {
            ASSERT_EQ(c->size(), 1u);
            EXPECT_TRUE(std::isfinite((*c)[0])) << largeur;
            EXPECT_GE((*c)[0], -100.0f);
            EXPECT_LE((*c)[0], 6.0f);
        }
        juce::Image image(juce::Image::ARGB, largeur, 240, true);
        juce::Graphics g(image);
        e.paint(g); // draws without the zone being usable
    }
}

} // namespace
