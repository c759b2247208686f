#include "SignauxEssai.h"
#include "auto/CalculAuto.h"
#include "auto/FamilleDuNom.h"
#include "auto/Profils.h"
#include "auto/RechercheDrive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

using essai::Enregistrement;
using saturateur::Analyse;

constexpr double FS = 48000.0;

// ---- Drive search, against measurement curves whose answer is known ----

struct Compteur
{
    std::function<double(double)> courbe;
    int appels = 0;
    double operator()(double x)
    {
        ++appels;
        return courbe(x);
    }
};

saturateur::RechercheDrive chercher(double cible, Compteur& c)
{
    return saturateur::chercherDrive(cible, [&](double x) { return c(x); });
}

TEST(RechercheDrive, BissectionSurCourbeMontante)
{
    struct Cas
    {
        double solution, attendu;
    };
    // Linear curves crossing the target at a known drive; the answer is that drive to the
    // nearest 0.5.
    for (const Cas c :
         {Cas{60.0, 60.0}, Cas{37.3, 37.5}, Cas{37.2, 37.0}, Cas{0.3, 0.5}, Cas{99.9, 100.0}})
    {
        Compteur s{[&](double x) { return -30.0 + 0.4 * (x - c.solution); }};
        const auto r = chercher(-30.0, s);
        EXPECT_EQ(r.drive, c.attendu) << c.solution;
        EXPECT_FALSE(r.driveMax);
        EXPECT_DOUBLE_EQ(r.saturation, -30.0 + 0.4 * (c.attendu - c.solution));
        // S(100) twice, S(0), up to eleven midpoints, the final reading.
        EXPECT_LE(s.appels, 15);
    }
}

// The plain search: both ends, eleven halvings, the rounded midpoint (the reference the
// early-stopping search must match whatever the curve).
double driveParBissection(double cible, const std::function<double(double)>& s)
{
    const double s0 = s(0.0), s100 = s(100.0);
    if (cible > s100)
        return 100.0;
    const bool montante = s0 <= s100;
    if (montante ? s0 >= cible : cible >= s0)
        return 0.0;
    if (montante ? cible >= s100 : s100 >= cible)
        return 100.0;
    double lo = 0.0, hi = 100.0;
    for (int i = 0; i < 11; ++i)
    {
        const double m = (lo + hi) / 2.0, v = s(m);
        ((montante ? v < cible : !(v < cible)) ? lo : hi) = m;
    }
    return std::round((lo + hi)) / 2.0;
}

TEST(RechercheDrive, ArretAnticipeMemeReponse)
{
    const std::function<double(double)> courbes[] = {
        [](double x) { return -60.0 + 0.5 * x; },
        [](double x) { return -60.0 + 0.5 * x + 3.0 * std::sin(x / 2.3); },
        [](double x) { return -45.0 + 30.0 * std::tanh((x - 40.0) / 9.0); },
        [](double x) { return -10.0 - 0.4 * x; },
        [](double x) { return x < 37.26 ? -40.0 : -20.0; },
    };
    int appels = 0, cas = 0;
    for (const auto& courbe : courbes)
        for (double cible = -58.0; cible < -9.0; cible += 0.37)
        {
            Compteur s{courbe};
            const auto r = chercher(cible, s);
            ASSERT_EQ(r.drive, driveParBissection(cible, courbe)) << cible;
            ASSERT_EQ(r.saturation, courbe(r.drive));
            ASSERT_LE(s.appels, 15);
            appels += s.appels;
            ++cas;
        }
    // Stopping once the rounding is settled saves readings on average.
    EXPECT_LT(appels, 14 * cas);
}

TEST(RechercheDrive, DriveAuMaximum)
{
    Compteur s{[](double x) { return -60.0 + 0.2 * x; }}; // reaches only -40 dB
    const auto r = chercher(-30.0, s);
    EXPECT_EQ(r.drive, 100.0);
    EXPECT_TRUE(r.driveMax);
    EXPECT_EQ(r.saturation, -40.0);
    EXPECT_EQ(s.appels, 1);
}

TEST(RechercheDrive, DejaSatureADriveZero)
{
    Compteur s{[](double x) { return -20.0 + 0.05 * x; }}; // already above -30 dB at Drive 0
    const auto r = chercher(-30.0, s);
    EXPECT_EQ(r.drive, 0.0);
    EXPECT_FALSE(r.driveMax);
    EXPECT_EQ(r.saturation, -20.0);
    EXPECT_EQ(s.appels, 4);
}

TEST(RechercheDrive, CibleAtteinteJusteADriveCent)
{
    Compteur s{[](double x) { return -50.0 + 0.2 * x; }};
    const auto r = chercher(-30.0, s);
    EXPECT_EQ(r.drive, 100.0);
    EXPECT_FALSE(r.driveMax);
    EXPECT_EQ(s.appels, 4);
}

TEST(RechercheDrive, CourbeDescendante)
{
    // Falling curve still above the target at Drive 100: Drive 100 reaches it.
    Compteur s{[](double x) { return -10.0 - 0.1 * x; }};
    const auto r = chercher(-30.0, s);
    EXPECT_EQ(r.drive, 100.0);
    EXPECT_FALSE(r.driveMax);
    EXPECT_EQ(s.appels, 4);
    // (A falling curve cannot end at Drive 0 here: starting under the target it would still be
    // under it at Drive 100, which the first reading already settles.)
}

// ---- Profile choice: name first, the sound when the name contradicts it ----

tolvren::Mesures bandes(std::array<double, 6> b, bool valide = true)
{
    tolvren::Mesures m;
    m.valide = valide;
    m.integree = valide ? -20.0 : -INFINITY;
    m.bandesValides = true;
    m.bandes = b;
    return m;
}

TEST(ChoisirProfil, NomContreSon)
{
    using namespace tolvren::mixauto;
    // A silent passage: the sound profile then decides from the bands alone (no onset).
    const Enregistrement calme = essai::silence(FS, 1.0);
    const auto p = calme.passage();
    struct Cas
    {
        int famille;
        std::array<double, 6> b;
        bool valide;
        int profil;
        bool parNom;
    };
    const Cas cas[] = {
        // Kick with lows: the name stands.
        {Kick, {-2, -6, -10, -12, -20, -25}, true, 2, true},
        // Kick with nothing under 150 Hz but strong highs.
        {Kick, {-30, -20, -10, -6, -3, -6}, true, 4, true},
        // Kick with neither lows nor highs: the sound profile decides ("Voix ou instrument").
        {Kick, {-30, -20, -2, -4, -20, -30}, true, 12, false},
        // Same bands, but an invalid measurement never contradicts the name.
        {Kick, {-30, -20, -2, -4, -20, -30}, false, 2, true},
        {Basse, {-30, -13, -2, -4, -20, -30}, true, 12, false},
        {Basse, {-30, -11, -2, -4, -20, -30}, true, 6, true},
        {Sub, {-30, -20, -10, -6, -3, -6}, true, 4, true},
        // Percussions without highs: lows decide.
        {Percussions, {-2, -8, -10, -12, -20, -25}, true, 7, true},
        {Percussions, {-5, -3.5, -10, -12, -20, -25}, true, 6, true},
        {Percussions, {-20, -20, -2, -4, -16, -17}, true, 12, false},
        {Percussions, {-20, -20, -2, -4, -14, -17}, true, 4, true},
        // Bus whatever the sound.
        {Bus, {-30, -20, -10, -6, -3, -6}, true, 11, true},
        // No keyword: the sound decides.
        {Inconnue, {-2, -6, -10, -12, -20, -25}, true, 7, false},
    };
    for (const Cas& c : cas)
    {
        const auto [profil, parNom] =
            saturateur::choisirProfil(c.famille, bandes(c.b, c.valide), p, FS);
        EXPECT_EQ(profil, c.profil) << "family " << c.famille << " bands " << c.b[0];
        EXPECT_EQ(parNom, c.parNom) << "family " << c.famille << " bands " << c.b[0];
    }
}

TEST(ChoisirProfil, FamilleVersProfil)
{
    using namespace tolvren::mixauto;
    const std::pair<Famille, const char*> attendus[] = {
        {Kick, "Kick"},
        {CaisseClaire, "Caisse claire"},
        {Percussions, "Charley / percussions"},
        {Basse, "Basse"},
        {Sub, "Sub / 808"},
        {Voix, "Voix"},
        {Choeurs, "Chœurs"},
        {Lead, "Lead / guitare / synthé"},
        {Accords, "Accords / nappes"},
        {Effets, "Effets"},
        {Batterie, "Batterie"},
        {Bus, "Bus / mix"},
    };
    const auto m = bandes({-2, -6, -8, -8, -8, -8}); // lows and highs: no contradiction
    const Enregistrement calme = essai::silence(FS, 1.0);
    for (const auto& [famille, nom] : attendus)
    {
        const auto [profil, parNom] = saturateur::choisirProfil(famille, m, calme.passage(), FS);
        EXPECT_STREQ(saturateur::nomDuProfil(profil), nom);
        EXPECT_TRUE(parNom);
    }
    EXPECT_STREQ(saturateur::nomDuProfil(13), "Instrument");
    EXPECT_STREQ(saturateur::nomDuProfil(-1), "Instrument");
}

// ---- Summary and settings list ----

Analyse analyse(int profil, bool parNom, double drive, double harmoniquesPourCent,
                bool driveMax = false)
{
    Analyse a;
    a.profil = profil;
    a.parNom = parNom;
    a.style = saturateur::PROFILS_AUTO[profil].style;
    a.coupeBas = saturateur::PROFILS_AUTO[profil].coupeBas;
    a.cible = saturateur::PROFILS_AUTO[profil].cible;
    a.drive = drive;
    a.saturation = 20.0 * std::log10(harmoniquesPourCent / 100.0);
    a.driveMax = driveMax;
    return a;
}

TEST(ResultatAuto, Resumes)
{
    struct Cas
    {
        Analyse a;
        const char* attendu;
    };
    Analyse lowCut105 = analyse(0, true, 20.0, 2.0);
    lowCut105.coupeBas = 10.5;
    Analyse lowCut106 = analyse(0, true, 20.0, 2.0);
    lowCut106.coupeBas = 10.6;
    Analyse horsTable = analyse(12, false, 50.0, 1.0);
    horsTable.profil = 20;
    Analyse sansSaturation = analyse(7, true, 0.0, 1.0);
    sansSaturation.saturation = -200.0;
    const Cas cas[] = {
        {analyse(0, true, 37.5, 3.16),
         "Voix → Tube, Drive 38 % : 3,2 % d'harmoniques, Low Cut 100 Hz, volume compensé"},
        {analyse(2, false, 100.0, 1.2, true),
         "Kick (d'après le son) → Tape, Drive 100 % : 1,2 % d'harmoniques (Drive au maximum), "
         "volume compensé"},
        {analyse(11, true, 36.5, 17.8),
         "Bus / mix → Tape, Drive 36 % : 18 % d'harmoniques, Low Cut 40 Hz, volume compensé"},
        {analyse(1, true, 0.5, 9.44),
         "Chœurs → Warm, Drive 0 % : 9,4 % d'harmoniques, Low Cut 120 Hz, volume compensé"},
        {analyse(8, false, 62.0, 10.4),
         "Lead / guitare / synthé (d'après le son) → Tube, Drive 62 % : 10 % d'harmoniques, Low "
         "Cut 80 Hz, volume compensé"},
        {sansSaturation, "Sub / 808 → Warm, Drive 0 % : 0,0 % d'harmoniques, volume compensé"},
        {lowCut105, "Voix → Tube, Drive 20 % : 2,0 % d'harmoniques, volume compensé"},
        {lowCut106,
         "Voix → Tube, Drive 20 % : 2,0 % d'harmoniques, Low Cut 11 Hz, volume compensé"},
        {horsTable,
         "Instrument (d'après le son) → Tube, Drive 50 % : 1,0 % d'harmoniques, Low Cut 80 Hz, "
         "volume compensé"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(saturateur::resultatDe(c.a).message, c.attendu);
}

TEST(ResultatAuto, ListeRemetLesAutresReglages)
{
    const auto r = saturateur::resultatDe(analyse(3, true, 42.5, 5.0));
    const std::vector<std::pair<std::string, float>> attendu = {
        {"style", 3.0f}, {"drive", 42.5f}, {"coupeBas", 150.0f}, {"caractere", 0.0f},
        {"ton", 0.0f},   {"mix", 100.0f},  {"sortie", 0.0f},     {"autoGain", 1.0f}};
    EXPECT_EQ(r.valeursProposees, attendu);
    EXPECT_TRUE(r.erreur.empty());

    // A 10 Hz low cut still sets the parameter, to its lowest value.
    EXPECT_EQ(saturateur::resultatDe(analyse(10, true, 20.0, 2.0)).valeursProposees[2].second,
              10.0f);
}

TEST(ResultatAuto, Erreur)
{
    Analyse a;
    a.erreur = "je n'ai pas assez entendu : relance la lecture";
    const auto r = saturateur::resultatDe(a);
    EXPECT_EQ(r.erreur, a.erreur);
    EXPECT_TRUE(r.message.empty());
    EXPECT_TRUE(r.valeursProposees.empty());
}

// ---- The whole computation on generated recordings ----

TEST(CalculAuto, PassageTropCourt)
{
    const auto r =
        saturateur::calculerAuto(essai::tons(FS, 0.49, {{440.0, 0.3}}).passage(), FS, "Lead Vox");
    EXPECT_EQ(r.erreur, "je n'ai pas assez entendu : relance la lecture");
    EXPECT_TRUE(r.valeursProposees.empty());
    EXPECT_TRUE(r.message.empty());

    const auto ok =
        saturateur::calculerAuto(essai::tons(FS, 0.5, {{440.0, 0.3}}).passage(), FS, "Lead Vox");
    EXPECT_TRUE(ok.erreur.empty());
    EXPECT_EQ(ok.valeursProposees.size(), 8u);
}

TEST(CalculAuto, ProfilDuNomOuDuSon)
{
    const Enregistrement grosseCaisse = essai::coups(FS, 2.5, 4, 50.0, 0.06);
    const Enregistrement charley = essai::coups(FS, 2.5, 4, 9000.0, 0.03);
    const Enregistrement tom = essai::coups(FS, 2.5, 4, 1000.0, 0.04);
    struct Cas
    {
        const Enregistrement* e;
        const char* nom;
        int profil;
        bool parNom;
    };
    const Cas cas[] = {
        {&grosseCaisse, "Audio 12", 2, false}, // no keyword: the sound says Kick
        {&charley, "Kick", 4, true},           // a Kick name with no lows but strong highs
        {&tom, "Kick", 5, false},              // neither lows nor highs: the sound profile
        {&charley, "Drum Bus", 11, true},      // a bus whatever the sound
        {&grosseCaisse, "Snare", 3, true},     // no rule questions a snare name
    };
    for (const Cas& c : cas)
    {
        const Analyse a = saturateur::analyser(c.e->passage(), FS, c.nom);
        EXPECT_EQ(a.profil, c.profil) << c.nom;
        EXPECT_EQ(a.parNom, c.parNom) << c.nom;
        EXPECT_EQ(a.style, saturateur::PROFILS_AUTO[c.profil].style) << c.nom;
        EXPECT_EQ(a.coupeBas, saturateur::PROFILS_AUTO[c.profil].coupeBas) << c.nom;
        EXPECT_EQ(a.cible, saturateur::PROFILS_AUTO[c.profil].cible) << c.nom;
        EXPECT_EQ(saturateur::resultatDe(a).message.find(" (d'après le son)") != std::string::npos,
                  !c.parNom)
            << c.nom;
    }
}

TEST(CalculAuto, SilenceProduitDesReglages)
{
    // An unmeasurable passage: the name stands, or without one the generic profile.
    const Enregistrement s = essai::silence(FS, 2.0);
    const Analyse voix = saturateur::analyser(s.passage(), FS, "Voix lead");
    EXPECT_EQ(voix.profil, 0);
    EXPECT_TRUE(voix.parNom);
    const Analyse inconnue = saturateur::analyser(s.passage(), FS, "Track 1");
    EXPECT_EQ(inconnue.profil, 12);
    EXPECT_FALSE(inconnue.parNom);
    // Nothing to saturate: even Drive 100 stays under the target.
    EXPECT_EQ(inconnue.drive, 100.0);
    EXPECT_TRUE(inconnue.driveMax);
    EXPECT_EQ(inconnue.saturation, -200.0);
}

// Needs the real engine: a passage far too hot for the curve is already past the target at
// Drive 0.
TEST(CalculAuto, DejaDistorduDonneDriveZero)
{
    const Enregistrement chaud = essai::tons(FS, 2.0, {{110.0, 30.0}, {220.0, 15.0}});
    const Analyse a = saturateur::analyser(chaud.passage(), FS, "Guitar DI");
    EXPECT_EQ(a.profil, 8);
    EXPECT_EQ(a.drive, 0.0);
    EXPECT_FALSE(a.driveMax);
    EXPECT_GE(a.saturation, a.cible);
}

// Needs the real engine: on a moderate passage the search lands on the target.
TEST(CalculAuto, DriveAtteintLaCible)
{
    const Enregistrement e = essai::tons(FS, 2.0, {{220.0, 0.3}, {660.0, 0.1}});
    const Analyse a = saturateur::analyser(e.passage(), FS, "Lead Vocal");
    EXPECT_EQ(a.profil, 0);
    EXPECT_GT(a.drive, 0.0);
    EXPECT_LT(a.drive, 100.0);
    EXPECT_FALSE(a.driveMax);
    EXPECT_NEAR(a.saturation, a.cible, 1.0);
}

// Needs the real engine: a very quiet, clean passage never reaches the target.
TEST(CalculAuto, PassageCalmeDriveAuMaximum)
{
    const Enregistrement e = essai::tons(FS, 2.0, {{440.0, 0.0005}});
    const auto r = saturateur::calculerAuto(e.passage(), FS, "Drum Bus");
    EXPECT_NE(r.message.find(" (Drive au maximum)"), std::string::npos) << r.message;
    EXPECT_EQ(r.valeursProposees[1].second, 100.0f);
}

// One bad sample from a host or a file must not move the result: NaN and infinities are read as
// silence by the measurements and the Drive search alike.
TEST(CalculAuto, EchantillonsNonFinisLusCommeSilence)
{
    const Enregistrement propre = essai::tons(FS, 2.0, {{220.0, 0.3}, {660.0, 0.1}});
    Enregistrement abime = propre, zeros = propre;
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<size_t, float> defauts[] = {
        {1000, std::numeric_limits<float>::quiet_NaN()}, {50000, inf}, {70001, -inf}};
    for (const auto& [i, v] : defauts)
        for (size_t c = 0; c < 2; ++c)
        {
            abime.canaux[c][i + c] = v;
            zeros.canaux[c][i + c] = 0.0f;
        }
    const Analyse a = saturateur::analyser(abime.passage(), FS, "Lead Vocal");
    const Analyse z = saturateur::analyser(zeros.passage(), FS, "Lead Vocal");
    EXPECT_FALSE(a.driveMax);
    EXPECT_EQ(a.profil, z.profil);
    EXPECT_EQ(a.drive, z.drive);
    EXPECT_EQ(a.saturation, z.saturation);
}

} // namespace
