// Snapshots of the whole window for a person to look at (written as PNG under
// <build>/tests/plugin/instantanes/). The assertions are about geometry and texts, never about
// pixels that depend on the fonts installed.
#include "OutilsEditeur.h"
#include "editor/BoutonAuto.h"
#include "editor/Ecran.h"
#include "editor/Fond.h"
#include "editor/Logo.h"
#include "editor/Ressources.h"
#include "editor/Textes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

using Etat = tolvren::autoreglage::Auto::Etat;

void verifierInstantane(const juce::File& f)
{
    ASSERT_TRUE(f.existsAsFile()) << f.getFullPathName();
    const auto image = juce::ImageFileFormat::loadFrom(f);
    EXPECT_EQ(image.getWidth(), 1020);
    EXPECT_EQ(image.getHeight(), 640);
}

TEST(EditeurRendu, AuRepos)
{
    VelmoraProcessor p;
    VelmoraEditor ed(p);
    for (int i = 0; i < 3; ++i)
        ed.timerCallback();
    EXPECT_TRUE(ed.ecran->inviteVisible());
    verifierInstantane(essai::instantane(ed, "editeur-repos"));
}

TEST(EditeurRendu, EnLecture)
{
    VelmoraProcessor p;
    p.prepareToPlay(48000.0, 512);
    auto& drive = *p.parametres.getParameter("drive");
    drive.setValueNotifyingHost(drive.convertTo0to1(62.0f));
    VelmoraEditor ed(p);
    double phase = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        essai::jouer(p, 0.033, 0.6f, 110.0, phase);
        ed.timerCallback();
    }
    EXPECT_FALSE(ed.ecran->inviteVisible());
    EXPECT_TRUE(ed.ecran->ajouteVisible());
    EXPECT_GT(ed.ecran->creteLissee, 0.5f);
    EXPECT_GT(ed.ecran->thd, 0.0f);
    verifierInstantane(essai::instantane(ed, "editeur-lecture"));

    // The Bit style's caption carries its bits and hold frequency.
    auto& style = *p.parametres.getParameter("style");
    style.setValueNotifyingHost(style.convertTo0to1(5.0f));
    essai::jouer(p, 0.1, 0.6f, 110.0, phase);
    ed.timerCallback();
    verifierInstantane(essai::instantane(ed, "editeur-lecture-bit"));
}

TEST(EditeurRendu, AutoDansChaqueEtat)
{
    VelmoraProcessor p;
    VelmoraEditor ed(p);
    std::atomic<bool> libere{false};
    p.autoReglage.calcul = [&](const juce::AudioBuffer<float>&, double)
    {
        while (!libere.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        tolvren::autoreglage::Resultat r;
        r.valeursProposees = {{"style", 1.0f}, {"drive", 48.0f}};
        r.message = "Voix : Tube, drive 48 %, 1,8 % d'harmoniques ajoutées";
        return r;
    };
    const auto centre = ed.boutonAuto->getBounds().getCentre();
    auto etape = [&](Etat attendu, const char* libelle, const char* nom)
    {
        ed.timerCallback();
        EXPECT_EQ(p.autoReglage.lireEtat(), attendu) << nom;
        EXPECT_EQ(ed.boutonAuto->libelle, fr(libelle)) << nom;
        verifierInstantane(essai::instantane(ed, nom));
    };

    essai::clic(ed, centre); // before preparation
    etape(Etat::Echec, "AUTO", "editeur-auto-echec");

    p.prepareToPlay(48000.0, 512);
    essai::clic(ed, centre);
    etape(Etat::Ecoute, "LANCE LA LECTURE…", "editeur-auto-attente");
    essai::jouer(p, 2.2, 0.5f, 220.0);
    etape(Etat::Ecoute, "ÉCOUTE… 4 s", "editeur-auto-ecoute");
    essai::jouer(p, 4.0, 0.5f, 220.0);
    ASSERT_TRUE(essai::attendre([&] { return p.autoReglage.lireEtat() == Etat::Calcul; }));
    etape(Etat::Calcul, "CALCUL…", "editeur-auto-calcul");
    libere = true;
    ASSERT_TRUE(essai::attendre([&] { return p.autoReglage.lireEtat() == Etat::Applique; }));
    etape(Etat::Applique, "ANNULER L'AUTO", "editeur-auto-applique");
    EXPECT_EQ(ed.texteEtat, fr("Voix : Tube, drive 48 %, 1,8 % d'harmoniques ajoutées"));
    essai::clic(ed, centre);
    etape(Etat::Inactif, "AUTO", "editeur-auto-remis");
}

TEST(EditeurRendu, Logo)
{
    const auto& t = saturateur::tracesLogo();
    // Capsules closed by half circles over the top and under the bottom.
    const auto b = t.barres.getBounds();
    EXPECT_NEAR(b.getX(), 4.5f, 1e-3f);
    EXPECT_NEAR(b.getRight(), 95.5f, 1e-3f);
    EXPECT_NEAR(b.getY(), 23.0f, 1e-3f);
    EXPECT_NEAR(b.getBottom(), 90.0f, 1e-3f);
    const auto q = t.pastilles.getBounds();
    EXPECT_NEAR(q.getX(), 36.0f, 1e-3f);
    EXPECT_NEAR(q.getRight(), 64.0f, 1e-3f);
    EXPECT_NEAR(q.getY(), 10.0f, 1e-3f);
    EXPECT_NEAR(q.getBottom(), 21.0f, 1e-3f);
    const auto m = t.mot.getBounds();
    EXPECT_NEAR(m.getX(), 37.0f, 1.0f);
    EXPECT_NEAR(m.getRight(), 4622.0f, 1.0f);
    EXPECT_NEAR(m.getY(), -816.0f, 1.0f);
    EXPECT_NEAR(m.getBottom(), 0.0f, 20.0f); // round letters overshoot the baseline

    // Drawn at size 15: the icon from the left edge, the wordmark about 30 pixels further.
    juce::Image image(juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g(image);
        saturateur::dessinerLogo(g, {10.0f, 50.0f}, 15.0f, juce::Colours::white, 0.0f,
                                 juce::Colours::green, juce::Colours::darkgreen);
    }
    int gauche = 200, droite = -1, haut = 100, bas = -1, debutMot = 200;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.getPixelAt(x, y).getAlpha() > 100) // the pills, at 0.38, stay below
            {
                gauche = std::min(gauche, x);
                droite = std::max(droite, x);
                haut = std::min(haut, y);
                bas = std::max(bas, y);
                if (x > 36)
                    debutMot = std::min(debutMot, x);
            }
    EXPECT_NEAR(gauche, 10, 1);
    EXPECT_NEAR(droite, 132, 2);  // 10 + 30.8 + 4585 x 15 / 750
    EXPECT_NEAR(debutMot, 41, 2); // the wordmark's first ink
    EXPECT_NEAR(haut, 41, 1);     // the wordmark's top, 816 units over its baseline
    EXPECT_NEAR(bas, 60, 1);      // the bars' bottom, 40 units under the centre
}

TEST(EditeurRendu, FondALEchelleDeLEcran)
{
    tolvren::decor::Fond fond(decorclair::donnees(), decorclair::tailleDonnees());
    fond.placerPanneaux({{16, 56, 988, 240, 10}});
    {
        juce::Image image(juce::Image::ARGB, 2040, 1280, true);
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(2.0f));
        fond.dessiner(g, 1020, 640);
    }
    ASSERT_TRUE(fond.image.isValid());
    EXPECT_EQ(fond.image.getWidth(), 2040);
    EXPECT_EQ(fond.image.getHeight(), 1280);
    EXPECT_EQ(fond.rendu.getWidth(), 2040);
    EXPECT_EQ(fond.rendu.getHeight(), 1280);
    const auto rendu2x = fond.rendu;

    // The cache survives repaints at the same scale, and is rebuilt for another.
    {
        juce::Image image(juce::Image::ARGB, 2040, 1280, true);
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(2.0f));
        fond.dessiner(g, 1020, 640);
    }
    EXPECT_EQ(fond.rendu, rendu2x);
    juce::Image image(juce::Image::ARGB, 1020, 640, true);
    {
        juce::Graphics g(image);
        fond.dessiner(g, 1020, 640);
    }
    EXPECT_EQ(fond.rendu.getWidth(), 1020);
    // A new panel list drops it.
    fond.placerPanneaux({});
    EXPECT_FALSE(fond.rendu.isValid());
    // The picture covers the window: no transparent pixel anywhere.
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 255);
    EXPECT_EQ(image.getPixelAt(1019, 639).getAlpha(), 255);
}

TEST(EditeurRendu, FondIlliblePuisVide)
{
    const char pasUneImage[] = "pas une image";
    tolvren::decor::Fond fond(pasUneImage, (int)sizeof pasUneImage);
    juce::Image image(juce::Image::ARGB, 100, 60, true);
    {
        juce::Graphics g(image);
        fond.dessiner(g, 100, 60);
    }
    EXPECT_EQ(image.getPixelAt(50, 30), juce::Colour(0xff1a1a22));

    tolvren::decor::Fond vide(decorclair::donnees(), decorclair::tailleDonnees());
    juce::Graphics g(image);
    vide.dessiner(g, 0, 640);
    EXPECT_FALSE(vide.rendu.isValid());
    EXPECT_FALSE(vide.imageCherchee);
}

} // namespace
