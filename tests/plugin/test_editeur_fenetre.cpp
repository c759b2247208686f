#include "OutilsEditeur.h"
#include "PairKestrova.h"
#include "editor/Bouton.h"
#include "editor/BoutonAuto.h"
#include "editor/Ecran.h"
#include "editor/Formats.h"
#include "editor/Interrupteur.h"
#include "editor/LigneInfo.h"
#include "editor/Selecteur.h"
#include "editor/Textes.h"

#include <gtest/gtest.h>

namespace
{

using R = juce::Rectangle<int>;

TEST(EditeurFenetre, TailleEtPlacementDesCommandes)
{
    VelmoraProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> e(p.createEditor());
    auto* ed = dynamic_cast<VelmoraEditor*>(e.get());
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->getWidth(), 1020);
    EXPECT_EQ(ed->getHeight(), 640);

    const std::pair<juce::Component*, R> attendus[] = {
        {ed->boutonAuto.get(), {808, 14, 196, 32}}, {ed->ecran.get(), {16, 56, 988, 240}},
        {ed->drive.get(), {40, 316, 226, 236}},     {ed->selecteur.get(), {316, 318, 668, 72}},
        {ed->ton.get(), {316, 418, 108, 128}},      {ed->caractere.get(), {424, 418, 108, 128}},
        {ed->coupeBas.get(), {532, 418, 108, 128}}, {ed->mix.get(), {640, 418, 108, 128}},
        {ed->sortie.get(), {748, 418, 108, 128}},   {ed->interrupteur.get(), {862, 426, 122, 96}},
    };
    for (const auto& [c, r] : attendus)
    {
        EXPECT_EQ(c->getBounds(), r) << r.toString();
        EXPECT_TRUE(c->isVisible());
        EXPECT_EQ(c->getParentComponent(), ed);
    }
    EXPECT_EQ(ed->zoneTete, R(16, 12, 988, 36));
    EXPECT_EQ(ed->zoneReglages, R(16, 306, 988, 252));
    EXPECT_EQ(ed->ligneInfo, R(22, 564, 976, 18));

    // The inner dials: 126 and 58 pixels, centred on the knob's centre.
    EXPECT_EQ(ed->drive->curseur.getBounds(), R(50, 41, 126, 126));
    EXPECT_EQ(ed->ton->curseur.getBounds(), R(25, 25, 58, 58));

    // The display's zones at 988 x 240.
    using F = juce::Rectangle<float>;
    EXPECT_EQ(ed->ecran->zoneCourbe, F(16, 34, 180, 180));
    EXPECT_EQ(ed->ecran->zoneHarmoniques, F(230, 34, 196, 180));
    EXPECT_EQ(ed->ecran->zoneSpectre, F(476, 34, 362, 180));
    EXPECT_EQ(ed->ecran->zoneVolume, F(872, 34, 100, 180));
    EXPECT_EQ(ed->ecran->colonnesEntree.size(), 362u);

    // Panels that cast a shadow on the background, in order.
    ASSERT_EQ(ed->decor->panneaux.size(), 3u);
    const auto& q = ed->decor->panneaux;
    EXPECT_EQ(F(q[0].x, q[0].y, q[0].largeur, q[0].hauteur), F(16, 56, 988, 240));
    EXPECT_EQ(q[0].rayon, 10.0f);
    EXPECT_EQ(F(q[1].x, q[1].y, q[1].largeur, q[1].hauteur), F(16, 306, 988, 252));
    EXPECT_EQ(q[1].rayon, 10.0f);
    EXPECT_EQ(F(q[2].x, q[2].y, q[2].largeur, q[2].hauteur), F(808, 14, 196, 32));
    EXPECT_EQ(q[2].rayon, 7.0f);
}

TEST(EditeurFenetre, AidesEtCurseurs)
{
    VelmoraProcessor p;
    VelmoraEditor ed(p);
    EXPECT_TRUE(ed.ecran->getTooltip().startsWith(fr("À gauche, la COURBE du style")));
    EXPECT_EQ(ed.sortie->getTooltip(), "Output : le volume de sortie.");
    // The knob lets clicks through; its dial carries the help text where the pointer rests.
    EXPECT_EQ(&essai::sousLaSouris(ed, {153, 420}), &ed.drive->curseur);
    EXPECT_EQ(ed.drive->curseur.getTooltip(), ed.drive->getTooltip());
    EXPECT_EQ(&essai::sousLaSouris(ed, {45, 540}), &ed); // inside the knob, outside its dial
    EXPECT_TRUE(ed.boutonAuto->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_TRUE(ed.selecteur->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_TRUE(ed.interrupteur->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
}

TEST(EditeurFenetre, PaletteClaireQuelleQueSoitLApparence)
{
    paletteActuelle = &SOMBRE;
    VelmoraProcessor p;
    VelmoraEditor ed(p);
    EXPECT_EQ(paletteActuelle, &CLAIR);
    EXPECT_EQ(&paletteTete(), &SOMBRE); // the header sits on the dark picture
    EXPECT_EQ(ed.lafBulle.findColour(juce::TooltipWindow::backgroundColourId), teinte(CLAIR.bulle));
    EXPECT_EQ(ed.lafBulle.findColour(juce::TooltipWindow::textColourId), teinte(CLAIR.texte));
    EXPECT_EQ(ed.lafBulle.findColour(juce::TooltipWindow::outlineColourId), teinte(CLAIR.survol));
    EXPECT_EQ(&ed.bulle.getLookAndFeel(), &ed.lafBulle);

    // A dark-mode change, reported or found by the poll, keeps the light palette.
    ed.suivi.rappel(true);
    EXPECT_EQ(paletteActuelle, &CLAIR);
    ed.suivi.sombre = !juce::Desktop::getInstance().isDarkModeActive();
    for (int i = 0; i < 30; ++i)
        ed.timerCallback();
    EXPECT_EQ(ed.suivi.sombre, juce::Desktop::getInstance().isDarkModeActive());
    EXPECT_EQ(paletteActuelle, &CLAIR);
}

TEST(EditeurFenetre, AlphaDesElementsDiscrets)
{
    EXPECT_EQ(alphaDiscret(SOMBRE, 0.5f), 128);
    EXPECT_EQ(alphaDiscret(CLAIR, 0.5f), 255); // 2.25 x 0.5 is clamped to 1
    EXPECT_EQ(alphaDiscret(CLAIR, 0.35f), 201);
    EXPECT_EQ(alphaDiscret(CLAIR, 0.0f), 0);
    EXPECT_EQ(discret(SOMBRE, SOMBRE.texteDiscret, 0.6f), juce::Colour(0x99e8f0ec));
}

// The information line, laid out for both palettes' header and every layout.
class LigneInfo : public ::testing::Test
{
protected:
    const R ligne{22, 564, 976, 18};

    static juce::String texte(const std::vector<ligneinfo::Morceau>& m)
    {
        juce::String t;
        for (const auto& x : m)
            t << x.texte << "|";
        return t;
    }
};

TEST_F(LigneInfo, SansMessage)
{
    for (bool relie : {false, true})
    {
        ligneinfo::Etat e;
        e.facteur = 16;
        e.latenceMs = 104 * 1000.0 / 48000.0;
        e.relie = relie;
        const auto m = ligneinfo::mettreEnPage(ligne, SOMBRE, e);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].zone, ligne);
        EXPECT_EQ(m[0].compression, 0.85f);
        EXPECT_EQ(m[0].couleur, teinte(SOMBRE.texteDiscret));
        EXPECT_EQ(m[0].texte.endsWith(fr(" · relié à Kestrova")), relie);
        EXPECT_TRUE(m[0].texte.contains("16 fois plus vite"));
        EXPECT_TRUE(m[0].texte.contains("latence 2,2 ms"));
    }
}

TEST_F(LigneInfo, MessageDeReussiteEtDEchec)
{
    for (bool relie : {false, true})
    {
        ligneinfo::Etat e;
        e.texteEtat = "Tube, drive 42 %";
        e.latenceMs = 2.1666;
        e.relie = relie;
        const auto m = ligneinfo::mettreEnPage(ligne, SOMBRE, e);
        ASSERT_EQ(m.size(), 3u) << texte(m);
        EXPECT_EQ(m[0].texte, formats::latence(2.1666, relie));
        EXPECT_EQ(m[0].texte.endsWith(fr(" · relié à Kestrova")), relie);
        EXPECT_EQ(m[0].zone.getRight(), ligne.getRight());
        EXPECT_EQ(m[0].justification, juce::Justification::centredRight);
        EXPECT_EQ(m[1].texte, "AUTO  ");
        EXPECT_EQ(m[1].couleur, teinte(SOMBRE.accent));
        EXPECT_EQ(m[1].zone.getX(), ligne.getX());
        EXPECT_EQ(m[2].texte, e.texteEtat);
        EXPECT_EQ(m[2].zone.getX(), m[1].zone.getRight());
        EXPECT_TRUE(m[2].police.isBold());
        EXPECT_EQ(m[2].couleur, teinte(SOMBRE.texte));
        // 16 pixels between the status and the latency.
        EXPECT_EQ(m[2].zone.getRight() + 16, m[0].zone.getX());
    }

    ligneinfo::Etat e;
    e.texteEtat = fr("Auto : le plugin n'est pas encore prêt : relance la lecture.");
    e.echec = true;
    e.relie = true;
    const auto m = ligneinfo::mettreEnPage(ligne, SOMBRE, e);
    ASSERT_EQ(m.size(), 2u) << texte(m); // no "AUTO  " prefix
    EXPECT_TRUE(m[0].texte.endsWith(fr(" · relié à Kestrova")));
    EXPECT_EQ(m[1].texte, e.texteEtat);
    EXPECT_EQ(m[1].zone.getX(), ligne.getX());
    EXPECT_EQ(m[1].couleur, teinte(SOMBRE.alerte));
    EXPECT_FALSE(m[1].police.isBold());
}

TEST_F(LigneInfo, TresLongMessageComprimePuisRaccourci)
{
    ligneinfo::Etat e;
    e.texteEtat = juce::String::repeatedString(fr("réglages appliqués, "), 20);
    const auto m = ligneinfo::mettreEnPage(ligne, SOMBRE, e);
    ASSERT_EQ(m.size(), 3u);
    // The latency keeps the width it needs.
    const int besoin = juce::roundToInt(police(11.0f, false).getStringWidthFloat(m[0].texte)) + 4;
    EXPECT_EQ(m[0].zone.getWidth(), besoin);

    const auto& statut = m[2];
    EXPECT_EQ(statut.compression, 0.8f);
    auto ga = ligneinfo::glyphes(statut);
    ASSERT_GT(ga.getNumGlyphs(), 3);
    // Shortened: ends with the three dots of the ellipsis, and stays in its box.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(ga.getGlyph(ga.getNumGlyphs() - i).getCharacter(), (juce::juce_wchar)'.');
    EXPECT_LE(ga.getBoundingBox(0, -1, true).getRight(), (float)statut.zone.getRight() + 0.5f);
    // Squeezed first: the first letter is drawn at 80 % of its natural width.
    const float naturelle = statut.police.getStringWidthFloat(statut.texte.substring(0, 1));
    EXPECT_NEAR(ga.getGlyph(0).getBounds().getWidth(), 0.8f * naturelle, 0.05f * naturelle);
}

TEST(EditeurFenetre, LigneInfoSuitLeControleur)
{
    VelmoraProcessor p;
    VelmoraEditor ed(p);
    EXPECT_TRUE(ed.texteEtat.isEmpty());
    // Before the host prepared the plug-in, a click fails with the "not ready" status.
    essai::clic(ed, ed.boutonAuto->getBounds().getCentre());
    EXPECT_EQ(p.autoReglage.lireEtat(), tolvren::autoreglage::Auto::Echec);
    ed.timerCallback();
    EXPECT_EQ(ed.texteEtat, fr("Auto : le plugin n'est pas encore prêt : relance la lecture."));
}

} // namespace

namespace
{

TEST(EditeurFenetre, LienAvecKestrovaDansLesDeuxMisesEnPage)
{
    // A stand-in analyser listening before the processor exists.
    auto pair = std::make_unique<essai::PairKestrova>(essai::portDeBase());
    VelmoraProcessor p;
    auto lienPair = pair->attendreLien(p.reseau.identifiant, 5000);
    ASSERT_NE(lienPair, nullptr);
    ASSERT_TRUE(essai::attendre([&] { return p.reseau.connecte.load(); }));
    VelmoraEditor ed(p);
    const auto lien = fr(" · relié à Kestrova");
    auto fin = [&] { return ed.morceauxLigneInfo().front().texte; };

    ed.timerCallback();
    EXPECT_TRUE(ed.relieVu);
    EXPECT_TRUE(fin().endsWith(lien)) << fin();

    // With a status, the latency part on the right carries the link.
    essai::clic(ed, ed.boutonAuto->getBounds().getCentre());
    ed.timerCallback();
    ASSERT_FALSE(ed.texteEtat.isEmpty());
    EXPECT_EQ(fin(), "latence 2,2 ms" + lien);

    // The analyser quits (nothing listens any more): the next tick after the link is lost
    // removes it.
    lienPair->fermer();
    lienPair.reset();
    pair.reset();
    ASSERT_TRUE(essai::attendre([&] { return !p.reseau.connecte.load(); }));
    ed.timerCallback();
    EXPECT_FALSE(ed.relieVu);
    EXPECT_EQ(fin(), "latence 2,2 ms");
}

} // namespace
