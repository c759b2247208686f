/*
 * Runs the two commands that listen to a file and report on it. The analyse command feeds the
 * input block by block to an analyser, turns the floor values among its measures into infinities
 * or NaN, then prints them as JSON or aligned text. The auto command hands the input and a
 * processor to lancerAuto, then prints the settings that processor holds. Both warn about frames
 * that could not be had, and do so after the reading, since the input learns where its data really
 * ends by being read.
 */
#include "Aide.h"
#include "AutoFichier.h"
#include "Commandes.h"
#include "Entree.h"
#include "Hote.h"
#include "Json.h"
#include "Options.h"
#include "Progression.h"
#include "SortieStandard.h"
#include "Tableau.h"

#include "analysis/Analyseur.h"
#include "analysis/PassageFini.h"
#include "auto/Profils.h"
#include "processor/Parametres.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace velmora::cli
{
namespace
{

constexpr int BLOC = 4096;
constexpr double TOLERANCE_PLANCHER = 1e-6;
const char* const BANDES[6] = {"20-60 Hz",    "60-150 Hz", "150-400 Hz",
                               "400-2000 Hz", "2-6 kHz",   "6-14 kHz"};

// A value at one of the analyser's floors: minus infinity (the text's "-inf", JSON's null)
// rather than -200.69 LUFS or -400 dBFS, or `sinon`.
double sansPlancher(double v, double plancher, double sinon = -INFINITY)
{
    return v <= plancher + TOLERANCE_PLANCHER ? sinon : v;
}

// The values the analyser leaves at its floors. A loudness or a peak there is minus infinity in
// digital silence; otherwise the passage was too short to measure it (a 3 s block in a 1 s file,
// the interpolated peak of three samples): not a number, shown as "-". A share of nothing is
// minus infinity. PLR is undefined when the loudness or the peak is.
tolvren::Mesures sansPlanchers(tolvren::Mesures m, bool silence)
{
    const double nonMesure = silence ? -INFINITY : std::numeric_limits<double>::quiet_NaN();
    // Unlike the three values after it, an integrated loudness at its floor becomes minus infinity
    // whether or not the file is silent.
    m.integree = sansPlancher(m.integree, tolvren::LUFS_DU_SILENCE, -INFINITY);
    m.courtTerme = sansPlancher(m.courtTerme, tolvren::LUFS_DU_SILENCE, nonMesure);
    m.momentanee = sansPlancher(m.momentanee, tolvren::LUFS_DU_SILENCE, nonMesure);
    m.crete = sansPlancher(m.crete, tolvren::CRETE_DU_SILENCE, nonMesure);
    // Has to follow the replacements above: the floors themselves are finite numbers, so before
    // them this test would let a meaningless PLR through.
    if (!std::isfinite(m.integree) || !std::isfinite(m.crete))
        m.plr = std::numeric_limits<double>::quiet_NaN();
    for (double* part : {&m.stereoGraves, &m.partBasMedium, &m.partPresence})
        *part = sansPlancher(*part, tolvren::PART_NULLE);
    return m;
}

juce::var tableau(const std::array<double, 6>& valeurs)
{
    juce::Array<juce::var> t;
    for (double v : valeurs)
        t.add(nombre(v));
    return t;
}

// The measures should have been through sansPlanchers first, or the floors would be printed as
// real levels. The raw object is owned by the returned var, which counts references to it.
juce::var versJson(const tolvren::Mesures& m)
{
    auto* o = new juce::DynamicObject();
    o->setProperty("valid", m.valide);
    o->setProperty("duration", nombre(m.duree));
    o->setProperty("stereo", m.stereo);
    o->setProperty("integrated", nombre(m.integree));
    o->setProperty("lastShortTerm", nombre(m.courtTerme));
    o->setProperty("lastMomentary", nombre(m.momentanee));
    o->setProperty("peak", nombre(m.crete));
    o->setProperty("plr", nombre(m.plr));
    o->setProperty("lra", nombre(m.lra));
    o->setProperty("width", nombre(m.largeur));
    o->setProperty("correlation", nombre(m.correlation));
    o->setProperty("bandsValid", m.bandesValides);
    o->setProperty("bands", tableau(m.bandes));
    o->setProperty("spectrumValid", m.spectreValide);
    o->setProperty("stereoBass", nombre(m.stereoGraves));
    o->setProperty("lowMidShare", nombre(m.partBasMedium));
    o->setProperty("presenceShare", nombre(m.partPresence));
    o->setProperty("bandStereoValid", m.stereoBandesValides);
    o->setProperty("bandStereo", tableau(m.stereoBandes));
    return juce::var(o);
}

// NaN gives a bare "-", without the unit; an infinity keeps its sign and its unit. So -14 in LUFS
// reads "-14.00 LUFS", and minus infinity "-inf LUFS".
std::string dB(double v, const char* unite)
{
    if (std::isnan(v))
        return "-";
    return (std::isfinite(v) ? juce::String(v, 2).toStdString()
                             : std::string(v > 0 ? "+inf" : "-inf")) +
           " " + unite;
}

std::string ouiNon(bool b)
{
    return b ? "yes" : "no";
}

// Two tables separated by an empty line: the measures of the whole file, then one row per
// frequency band.
std::string texte(const tolvren::Mesures& m)
{
    const auto lufs = [](double v) { return dB(v, "LUFS"); };
    std::string t = aligner({
        {"valid", ouiNon(m.valide)},
        {"duration", juce::String(m.duree, 2).toStdString() + " s"},
        {"integrated", lufs(m.integree)},
        {"short-term (last 3 s)", lufs(m.courtTerme)},
        {"momentary (last 400 ms)", lufs(m.momentanee)},
        {"peak", dB(m.crete, "dBFS")},
        {"PLR", dB(m.plr, "dB")},
        {"LRA", dB(m.lra, "LU")},
        {"stereo", ouiNon(m.stereo)},
        {"width", dB(m.largeur, "dB")},
        {"correlation",
         std::isfinite(m.correlation) ? juce::String(m.correlation, 3).toStdString() : "-"},
        {"stereo bass", dB(m.stereoGraves, "dB")},
        {"low-mid share", dB(m.partBasMedium, "dB")},
        {"presence share", dB(m.partPresence, "dB")},
        {"spectrum valid", ouiNon(m.spectreValide)},
        {"bands valid", ouiNon(m.bandesValides)},
        {"band stereo valid", ouiNon(m.stereoBandesValides)},
    });
    std::vector<LigneDeTableau> bandes = {{"band", "share", "stereo"}};
    // BANDES, bandes and stereoBandes share one order, so a single index names a band and picks
    // its two values.
    for (size_t i = 0; i < 6; ++i)
        bandes.push_back({BANDES[i], dB(m.bandes[i], "dB"), dB(m.stereoBandes[i], "dB")});
    return t + "\n" + aligner(bandes);
}

// To be called once the input has been read to its end: before that, a shortfall against the
// header has not been noticed yet. Writes nothing when nothing is lacking.
void avertirDuManque(const Entree& entree, const char* suite)
{
    if (const auto manque = entree.manque(); !manque.empty())
        ecrireErreur("velmora: warning: " + manque + "; " + suite);
}

} // namespace

int commandeAnalyse(const Arguments& args)
{
    const auto o = lireOptionsAnalyse(args, false);
    if (o.aide)
        return afficherAide("analyse");
    Entree entree(o.entree);
    const int canaux = entree.canaux();

    // The analyser is prepared with the file's own rate and channel count, so the samples are
    // measured as read, without resampling.
    tolvren::Analyseur analyseur;
    analyseur.preparer(entree.frequence(), canaux);
    juce::AudioBuffer<float> bloc(canaux, BLOC);
    bool silence = true; // every sample read is zero
    {
        Progression progression(entree.promis());
        juce::int64 lus = 0;
        // The first block shorter than BLOC ends the loop. 10000 frames come as 4096, 4096 and
        // 1808; 8192 frames take a third read that returns 0, and that read is what makes the
        // input record its end.
        for (int n = BLOC; n == BLOC;)
        {
            n = entree.lire(bloc, BLOC);
            // As for Auto: a non-finite sample is measured as silence.
            for (int c = 0; c < canaux; ++c)
            {
                // Done before the magnitude is taken, so silence is judged on the same samples the
                // analyser receives.
                tolvren::remplacerNonFinis(bloc.getWritePointer(c), n);
                silence = silence && bloc.getMagnitude(c, 0, n) == 0.0f;
            }
            // Entree refuses anything but one or two channels, so a null second pointer stands for
            // mono and no further channel is dropped.
            analyseur.ajouter(bloc.getReadPointer(0),
                              canaux == 2 ? bloc.getReadPointer(1) : nullptr, n);
            progression.avancer(lus += n);
        }
        progression.terminer();
    }
    avertirDuManque(entree, "only those were analysed");
    // silence decides between minus infinity and "not measured" for the values left at a floor, so
    // it must cover the whole file by now.
    const auto m = sansPlanchers(analyseur.mesures(), silence);
    ecrireSortie(o.json ? enJson(versJson(m), true) + "\n" : texte(m));
    return SUCCES;
}

int commandeAuto(const Arguments& args)
{
    const auto o = lireOptionsAnalyse(args, true);
    if (o.aide)
        return afficherAide("auto");
    Entree entree(o.entree);
    VelmoraProcessor p(VelmoraProcessor::Lien::Aucun);
    preparer(p, entree.frequence(), entree.canaux(), 512);
    // Declared outside the block so that it outlives the progress display, which is destroyed
    // before any warning or result is written.
    IssueAuto issue;
    {
        Progression progression(entree.promis());
        issue = lancerAuto(p, entree, o.nomPiste,
                           [&](juce::int64 joues) { progression.avancer(joues); });
    }
    avertirDuManque(entree, "Auto heard only those");

    // Guards every use of issue.analyse below: the optional is dereferenced when ok holds, and
    // otherwise the fields taken from it are null in the JSON.
    const bool ok = issue.erreur.isEmpty() && issue.analyse.has_value();
    if (o.json)
    {
        auto* reglages = new juce::DynamicObject();
        // IDS_PARAMETRES and p.valeurs run in parallel, so index i gives both a parameter's key
        // and its current value. The settings are written even when Auto failed.
        for (size_t i = 0; i < IDS_PARAMETRES.size(); ++i)
            reglages->setProperty(cleJson(*p.parametres.getParameter(IDS_PARAMETRES[i])),
                                  p.valeurs[i]->load());
        auto* racine = new juce::DynamicObject();
        racine->setProperty("summary", issue.texte);
        racine->setProperty("error", issue.erreur);
        racine->setProperty("settings", juce::var(reglages));
        racine->setProperty("profile", ok ? juce::var(juce::String::fromUTF8(
                                                saturateur::nomDuProfil(issue.analyse->profil)))
                                          : juce::var());
        racine->setProperty("byName", ok ? juce::var(issue.analyse->parNom) : juce::var());
        racine->setProperty("drive", ok ? nombre(issue.analyse->drive) : juce::var());
        racine->setProperty("saturation", ok ? nombre(issue.analyse->saturation) : juce::var());
        ecrireSortie(enJson(juce::var(racine), true) + "\n");
    }
    else if (ok)
    {
        std::vector<LigneDeTableau> lignes;
        for (const char* id : IDS_PARAMETRES)
        {
            auto* q = p.parametres.getParameter(id);
            lignes.push_back({q->getName(64).toStdString(), texteAvecUnite(*q).toStdString()});
        }
        ecrireSortie(issue.texte.toStdString() + "\n" + aligner(lignes, "  "));
    }
    // A failure in JSON mode has already sent a complete object, with its "error" field, to the
    // output. The exit status still has to say ECHEC, as scripts may look at nothing else.
    if (!ok)
    {
        // The window's reason on stderr only, and what the tool needs in its own words.
        if (!o.json)
            ecrireErreur("velmora: " + issue.texte.toStdString());
        if (!issue.besoin.empty())
            ecrireErreur("velmora: " + issue.besoin);
        return ECHEC;
    }
    return SUCCES;
}

} // namespace velmora::cli
