#include "OutilsEditeur.h"
#include "editor/Bouton.h"
#include "editor/BoutonAuto.h"
#include "editor/Interrupteur.h"
#include "editor/Selecteur.h"
#include "editor/Textes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numbers>
#include <thread>

namespace
{

using Etat = tolvren::autoreglage::Auto::Etat;

// Counts the change gestures a parameter reports to the host.
struct Gestes : juce::AudioProcessorParameter::Listener
{
    explicit Gestes(juce::AudioProcessorParameter& p) : parametre(p) { p.addListener(this); }
    ~Gestes() override { parametre.removeListener(this); }
    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int, bool debut) override { (debut ? debuts : fins)++; }
    juce::AudioProcessorParameter& parametre;
    int debuts = 0, fins = 0;
};

class Commandes : public ::testing::Test
{
protected:
    VelmoraProcessor p;
    VelmoraEditor ed{p};

    juce::RangedAudioParameter& parametre(const char* id) { return *p.parametres.getParameter(id); }
    float valeur(const char* id) { return p.parametres.getRawParameterValue(id)->load(); }
    void poser(const char* id, float v)
    {
        auto& q = parametre(id);
        q.setValueNotifyingHost(q.convertTo0to1(v));
    }
    // The centre of a knob's dial, in window coordinates.
    juce::Point<int> cadran(VelmoraEditor::Bouton& b)
    {
        return ed.getLocalPoint(&b.curseur, b.curseur.getLocalBounds().getCentre());
    }
    juce::Point<int> dans(juce::Component& c, float x, float y)
    {
        return ed.getLocalPoint(&c, juce::Point<float>(x, y)).roundToInt();
    }
};

TEST_F(Commandes, GlisserParcourtLaPlageEntiere)
{
    struct Cas
    {
        VelmoraEditor::Bouton* bouton;
        const char* id;
        float pixels;
    };
    const Cas cas[] = {{ed.drive.get(), "drive", 320},
                       {ed.ton.get(), "ton", 240},
                       {ed.caractere.get(), "caractere", 240},
                       {ed.coupeBas.get(), "coupeBas", 240},
                       {ed.mix.get(), "mix", 240},
                       {ed.sortie.get(), "sortie", 240}};
    for (const auto& c : cas)
    {
        auto& q = parametre(c.id);
        const auto plage = q.getNormalisableRange();
        poser(c.id, plage.start);
        essai::glisser(ed, cadran(*c.bouton), -c.pixels);
        EXPECT_FLOAT_EQ(valeur(c.id), plage.end) << c.id;

        // Half the travel is half the range, through the range's own mapping.
        poser(c.id, plage.start);
        essai::glisser(ed, cadran(*c.bouton), -c.pixels / 2);
        EXPECT_NEAR(q.getValue(), 0.5f, 0.006f) << c.id;

        // Dragging down goes back to the start and stops there.
        essai::glisser(ed, cadran(*c.bouton), c.pixels);
        EXPECT_FLOAT_EQ(valeur(c.id), plage.start) << c.id;
    }
    // Low Cut's midpoint is 100 Hz.
    poser("coupeBas", 10.0f);
    essai::glisser(ed, cadran(*ed.coupeBas), -120.0f);
    EXPECT_NEAR(valeur("coupeBas"), 100.0f, 1.0f);
}

TEST_F(Commandes, DoubleClicEtAltClicRemettentLeDefaut)
{
    struct Cas
    {
        VelmoraEditor::Bouton* bouton;
        const char* id;
        float loin, defaut;
    };
    const Cas cas[] = {{ed.drive.get(), "drive", 80.0f, 25.0f},
                       {ed.ton.get(), "ton", -40.0f, 0.0f},
                       {ed.coupeBas.get(), "coupeBas", 500.0f, 10.0f},
                       {ed.mix.get(), "mix", 30.0f, 100.0f},
                       {ed.sortie.get(), "sortie", 6.5f, 0.0f}};
    for (const auto& c : cas)
    {
        poser(c.id, c.loin);
        essai::clic(ed, cadran(*c.bouton)); // a plain click changes nothing
        EXPECT_FLOAT_EQ(valeur(c.id), c.loin) << c.id;
        essai::doubleClic(ed, cadran(*c.bouton));
        EXPECT_FLOAT_EQ(valeur(c.id), c.defaut) << c.id;

        poser(c.id, c.loin);
        essai::clic(ed, cadran(*c.bouton),
                    juce::ModifierKeys(juce::ModifierKeys::altModifier |
                                       juce::ModifierKeys::leftButtonModifier));
        EXPECT_FLOAT_EQ(valeur(c.id), c.defaut) << c.id;
    }
}

TEST_F(Commandes, LeCadranEtLeRepos)
{
    // Bipolar knobs rest at zero (the middle), the others at the start of the sweep.
    const float debut = -0.75f * std::numbers::pi_v<float>;
    EXPECT_TRUE(ed.ton->bipolaire());
    EXPECT_TRUE(ed.caractere->bipolaire());
    EXPECT_TRUE(ed.sortie->bipolaire());
    EXPECT_FALSE(ed.drive->bipolaire());
    EXPECT_FALSE(ed.coupeBas->bipolaire());
    EXPECT_NEAR(ed.ton->angleRepos(), 0.0f, 1e-6f);
    EXPECT_NEAR(ed.drive->angleRepos(), debut, 1e-6f);
    // Low Cut's skew bends the arc: 100 Hz sits at twelve o'clock.
    EXPECT_NEAR(ed.coupeBas->angle(100.0), 0.0f, 0.01f);
    poser("ton", 0.0f);
    EXPECT_LT(std::abs(ed.ton->angle(ed.ton->curseur.getValue()) - ed.ton->angleRepos()), 0.01f);
    // The knob shows the parameter's text through the editor's formats.
    poser("drive", 9.9f);
    EXPECT_EQ(ed.drive->texteValeur(ed.drive->curseur.getValue()), fr("9,9 %"));
    poser("coupeBas", 11.0f);
    EXPECT_EQ(ed.coupeBas->texteValeur(ed.coupeBas->curseur.getValue()), fr("11 Hz"));
}

TEST_F(Commandes, SeulLeCorpsDeLInterrupteurBascule)
{
    auto& s = *ed.interrupteur;
    Gestes gestes(parametre("autoGain"));
    ASSERT_TRUE(s.actif);
    const float W = (float)s.getWidth();
    // Caption, sub-label, the 2-pixel margins and the rows just outside the body.
    for (auto pt :
         {juce::Point<float>(61, 8), juce::Point<float>(61, 82), juce::Point<float>(1, 56),
          juce::Point<float>(W - 2, 56), juce::Point<float>(61, 39), juce::Point<float>(61, 72)})
    {
        essai::clic(ed, dans(s, pt.x, pt.y));
        EXPECT_TRUE(s.actif) << pt.toString();
        EXPECT_GT(valeur("autoGain"), 0.5f);
    }
    EXPECT_EQ(gestes.debuts, 0);

    essai::clic(ed, dans(s, 2, 40));
    EXPECT_FALSE(s.actif);
    EXPECT_LT(valeur("autoGain"), 0.5f);
    essai::clic(ed, dans(s, W - 3, 71));
    EXPECT_TRUE(s.actif);
    EXPECT_EQ(gestes.debuts, 2); // one complete gesture per toggle
    EXPECT_EQ(gestes.fins, 2);

    // The switch follows automation.
    poser("autoGain", 0.0f);
    EXPECT_FALSE(s.actif);
}

TEST_F(Commandes, CellulesDuSelecteur)
{
    auto& s = *ed.selecteur;
    Gestes gestes(parametre("style"));
    const float c = (668.0f - 12.0f) / 6.0f;
    struct Cas
    {
        float x, y;
        int cellule;
    };
    const Cas cas[] = {
        {3, 38, -1},               // left margin
        {664, 38, -1},             // right margin
        {6 + 0.5f * c, 21, -1},    // above the track
        {6 + 0.5f * c, 54, -1},    // below it
        {6, 22, 0},                // first pixel of the first cell
        {6 + c - 0.01f, 53, 0},    // last pixel of the first cell
        {6 + 2.5f * c, 38, 2},     //
        {6 + 6 * c - 0.5f, 38, 5}, // last cell
    };
    for (const auto& k : cas)
    {
        EXPECT_EQ(s.cellule({k.x, k.y}), k.cellule) << k.x << ", " << k.y;
        s.mouseMove(essai::souris(s, {k.x, k.y}, {}));
        EXPECT_EQ(s.survole, k.cellule);
    }
    s.mouseExit(essai::souris(s, {0, 0}, {}));
    EXPECT_EQ(s.survole, -1);

    // Pressing outside every cell does nothing; inside, it selects that style at once.
    for (auto pt : {juce::Point<int>(2, 38), juce::Point<int>(300, 10), juce::Point<int>(300, 60)})
        essai::clic(ed, dans(s, (float)pt.x, (float)pt.y));
    EXPECT_EQ(valeur("style"), 0.0f);
    EXPECT_EQ(gestes.debuts, 0);
    essai::clic(ed, dans(s, 6 + 3.5f * c, 30));
    EXPECT_EQ(valeur("style"), 3.0f);
    EXPECT_EQ(s.choisi, 3);
    EXPECT_EQ(gestes.debuts, 1);
    EXPECT_EQ(gestes.fins, 1);
    poser("style", 5.0f);
    EXPECT_EQ(s.choisi, 5);
}

// The Auto button drives the real controller; its computation is replaced by one the test
// releases, so the Calcul state lasts as long as needed.
class BoutonAuto : public Commandes
{
protected:
    std::atomic<bool> libere{false};
    std::string erreur;

    void SetUp() override
    {
        p.autoReglage.calcul = [this](const juce::AudioBuffer<float>&, double)
        {
            while (!libere.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            tolvren::autoreglage::Resultat r;
            r.valeursProposees = {{"style", 1.0f}, {"drive", 61.0f}, {"coupeBas", 80.0f}};
            r.message = "Tube, drive 61 %, coupe 80 Hz";
            r.erreur = erreur;
            return r;
        };
    }
    void TearDown() override { libere = true; }

    void cliquer() { essai::clic(ed, ed.boutonAuto->getBounds().getCentre()); }
    juce::String libelle()
    {
        ed.timerCallback();
        return ed.boutonAuto->libelle;
    }
    juce::String ligne()
    {
        juce::String t;
        for (const auto& m : ed.morceauxLigneInfo())
            t << m.texte << "|";
        return t;
    }
};

TEST_F(BoutonAuto, AvantLaPreparationEchoue)
{
    cliquer();
    EXPECT_EQ(p.autoReglage.lireEtat(), Etat::Echec);
    EXPECT_EQ(libelle(), "AUTO");
    EXPECT_EQ(ligne(), "latence 2,2 ms|" +
                           fr("Auto : le plugin n'est pas encore prêt : relance la lecture.|"));
    cliquer(); // Echec starts over, and fails again
    EXPECT_EQ(p.autoReglage.lireEtat(), Etat::Echec);
}

TEST_F(BoutonAuto, EcouteEtArret)
{
    p.prepareToPlay(48000.0, 512);
    cliquer();
    EXPECT_EQ(p.autoReglage.lireEtat(), Etat::Ecoute);
    EXPECT_EQ(libelle(), fr("LANCE LA LECTURE…"));
    EXPECT_TRUE(ed.texteEtat.isEmpty());
    essai::jouer(p, 1.0, 0.0f); // silence is not captured
    EXPECT_EQ(libelle(), fr("LANCE LA LECTURE…"));
    essai::jouer(p, 0.5, 0.5f);
    EXPECT_EQ(libelle(), fr("ÉCOUTE… 6 s"));
    essai::jouer(p, 2.5, 0.5f);
    EXPECT_EQ(libelle(), fr("ÉCOUTE… 3 s"));
    EXPECT_NEAR(ed.boutonAuto->progression, 0.5f, 0.01f);
    cliquer();
    EXPECT_EQ(p.autoReglage.lireEtat(), Etat::Inactif);
    EXPECT_EQ(libelle(), "AUTO");
    EXPECT_EQ(ed.texteEtat, fr("Auto arrêté."));
    EXPECT_EQ(ligne(), "latence 2,2 ms|AUTO  |" + fr("Auto arrêté.|"));

    // A full capture reads "CALCUL…" before the controller's timer runs; a click still stops.
    cliquer();
    essai::jouer(p, 6.2, 0.5f);
    EXPECT_EQ(p.autoReglage.lireEtat(), Etat::Ecoute);
    EXPECT_EQ(libelle(), fr("CALCUL…"));
    cliquer();
    EXPECT_EQ(p.autoReglage.lireEtat(), Etat::Inactif);
    EXPECT_EQ(libelle(), "AUTO");
}

TEST_F(BoutonAuto, CalculPuisAppliquePuisRemet)
{
    p.prepareToPlay(48000.0, 512);
    poser("drive", 33.0f);
    cliquer();
    essai::jouer(p, 6.2, 0.5f);
    ASSERT_TRUE(essai::attendre([&] { return p.autoReglage.lireEtat() == Etat::Calcul; }));
    EXPECT_EQ(libelle(), fr("CALCUL…"));
    cliquer(); // ignored while computing
    EXPECT_EQ(p.autoReglage.lireEtat(), Etat::Calcul);

    libere = true;
    ASSERT_TRUE(essai::attendre([&] { return p.autoReglage.lireEtat() == Etat::Applique; }));
    EXPECT_EQ(libelle(), "ANNULER L'AUTO");
    EXPECT_EQ(ed.texteEtat, "Tube, drive 61 %, coupe 80 Hz");
    EXPECT_EQ(ligne(), "latence 2,2 ms|AUTO  |Tube, drive 61 %, coupe 80 Hz|");
    EXPECT_EQ(valeur("drive"), 61.0f);
    EXPECT_EQ(ed.selecteur->choisi, 1);

    cliquer();
    EXPECT_EQ(p.autoReglage.lireEtat(), Etat::Inactif);
    EXPECT_EQ(valeur("drive"), 33.0f);
    EXPECT_EQ(valeur("style"), 0.0f);
    EXPECT_EQ(libelle(), "AUTO");
    EXPECT_EQ(ed.texteEtat, fr("Réglages d'avant l'Auto remis."));
}

TEST_F(BoutonAuto, CalculRefuse)
{
    p.prepareToPlay(48000.0, 512);
    erreur = "je n'ai pas assez entendu : relance la lecture";
    libere = true;
    cliquer();
    essai::jouer(p, 6.2, 0.5f);
    ASSERT_TRUE(essai::attendre([&] { return p.autoReglage.lireEtat() == Etat::Echec; }));
    EXPECT_EQ(libelle(), "AUTO");
    const auto m = ed.morceauxLigneInfo();
    ASSERT_EQ(m.size(), 2u); // no "AUTO  " prefix on a failure
    EXPECT_EQ(m[1].texte, fr("Auto : je n'ai pas assez entendu : relance la lecture."));
    EXPECT_EQ(m[1].couleur, teinte(SOMBRE.alerte));
}

} // namespace
