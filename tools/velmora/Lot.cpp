/*
 * Runs the batch command: it plans the whole batch, renders the files on worker threads, draws the
 * pictures, then prints a table and writes the optional JSON report. The vector of Fichier is the
 * shared state: each record is filled by one worker, and the main thread reads the results only
 * after joining them all. A file's render error is kept in its record so that the others go on,
 * while a bad option or plan throws before any rendering.
 */
#include "Aide.h"
#include "Chemins.h"
#include "Commandes.h"
#include "Entree.h"
#include "FichierEtat.h"
#include "FichierSortie.h"
#include "FilDesMessages.h"
#include "Hote.h"
#include "ImageEcran.h"
#include "Json.h"
#include "PlanLot.h"
#include "RenduFichier.h"
#include "Signaux.h"
#include "SortieStandard.h"
#include "Tableau.h"

#include "auto/Profils.h"
#include "processor/Parametres.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace velmora::cli
{
namespace
{

static_assert(FILS_MAX + 2 <= TEMPORAIRES_MAX,
              "a temporary file per worker, the report, a picture");

// How often the main thread looks at the workers, ms.
constexpr int REGARD_MS = 50;
constexpr double PROGRESSION_SECONDES = 0.25;
const juce::String FLECHE = juce::String::fromUTF8(" → ");

// One file of the batch and what became of it.
struct Fichier
{
    FichierLot chemins;
    // Has a value only when the render succeeded. The code after the workers tests this, not
    // `erreur`, to tell success from failure.
    std::optional<BilanRendu> bilan;
    double integreeEntree = 0.0, integreeSortie = 0.0; // LUFS
    // First frame of the second the picture shows, taken from the render's measurements.
    juce::int64 debutImage = 0;
    std::string erreur;      // empty when the file was rendered
    std::string besoin;      // what Auto needed, when it heard too little
    std::string erreurImage; // the picture's own failure
};

// "3:07" for a number of seconds.
juce::String minutesSecondes(double s)
{
    // Rounding comes before the split into minutes and seconds, so 59.6 gives "1:00" and not
    // "0:60". Negative times show as "0:00".
    const auto t = static_cast<int>(std::max(0.0, std::round(s)));
    return juce::String(t / 60) + ":" + juce::String(t % 60).paddedLeft('0', 2);
}

// The line on a terminal: files done, minutes of audio done, time left.
class Progression
{
public:
    Progression(int fichiers, double secondes)
        : total(fichiers), audioTotal(secondes), actif(isatty(2) != 0),
          debut(juce::Time::getMillisecondCounterHiRes())
    {
    }
    ~Progression()
    {
        // True only once a line has been drawn, so nothing is erased when standard error is not a
        // terminal. As a destructor this also runs when an exception leaves rendreTout.
        if (affiche)
        {
            std::cerr << "\r\033[K" << std::flush;
            ligneDeProgression(false);
        }
    }
    void afficher(int faits, double secondesFaites)
    {
        // The members here are not atomic: only the thread running rendreTout calls this, while
        // the workers just raise counters.
        if (!actif)
            return;
        const double ecoule = (juce::Time::getMillisecondCounterHiRes() - debut) / 1000.0;
        // At most one redraw per quarter second, except that the call made once all the files are
        // done gets through. `dernier` starts at -1, so the first call draws at once.
        if (ecoule - dernier < PROGRESSION_SECONDES && faits < total)
            return;
        dernier = ecoule;
        juce::String ligne = juce::String(faits) + "/" + juce::String(total) + " files, " +
                             juce::String(secondesFaites / 60.0, 1) + "/" +
                             juce::String(audioTotal / 60.0, 1) + " min of audio";
        // The time left assumes the pace so far: 600 of 1800 seconds of audio done in 40 s gives
        // 40 * 1200 / 600 = 80 s, "about 1:20 left". Without progress the division would be by
        // zero, and with a total that is unknown or already passed there is nothing to estimate.
        if (secondesFaites > 0.0 && audioTotal > secondesFaites)
            ligne << ", about " +
                         minutesSecondes(ecoule * (audioTotal - secondesFaites) / secondesFaites) +
                         " left";
        ligneDeProgression(true);
        std::cerr << "\r\033[K" << ligne << std::flush;
        affiche = true;
    }

private:
    int total;
    double audioTotal;
    bool actif, affiche = false;
    double debut, dernier = -1.0;
};

// The profile column: the profile Auto chose, and whether the sound chose it.
juce::String profil(const BilanRendu& b)
{
    // Two cases give "-": Auto left no outcome, or its outcome carries no analysis.
    if (!b.issueAuto.has_value() || !b.issueAuto->analyse.has_value())
        return "-";
    const auto& a = *b.issueAuto->analyse;
    return juce::String::fromUTF8(saturateur::nomDuProfil(a.profil)) +
           (a.parNom ? juce::String() : juce::String::fromUTF8(saturateur::D_APRES_LE_SON));
}

juce::String lufs(double v)
{
    return std::isfinite(v) ? juce::String(v, 1) : juce::String("-inf");
}

juce::String crete(float gain)
{
    // The peak is a linear gain, and zero has no finite value in decibels.
    return gain > 0.0f ? enDecibels(gain) + " dBFS" : juce::String("-inf dBFS");
}

std::string tableau(const std::vector<Fichier>& fichiers)
{
    const auto texte = [](const juce::String& t) { return t.toStdString(); };
    std::vector<LigneDeTableau> lignes = {{"file", "duration", "profile", "style", "drive",
                                           "low cut", texte("LUFS in" + FLECHE + "out"), "peak out",
                                           "clipped"}};
    for (const auto& f : fichiers)
    {
        if (!f.bilan.has_value())
        {
            // The message runs on past the columns.
            lignes.push_back({afficher(f.chemins.nom), "failed: " + f.erreur});
            continue;
        }
        const auto& b = *f.bilan;
        lignes.push_back(
            {afficher(f.chemins.nom),
             texte(juce::String(static_cast<double>(b.trames) / b.frequence, 1) + " s"),
             texte(profil(b)), texte(b.reglages["style"]), texte(b.reglages["drive"]),
             texte(b.reglages["coupeBas"]),
             texte(lufs(f.integreeEntree) + FLECHE + lufs(f.integreeSortie)), texte(crete(b.crete)),
             std::to_string(b.ecretes)});
    }
    return aligner(lignes);
}

// Names skipped, as a list of texts; the bytes of those that are not UTF-8 beside it.
void listerNoms(juce::DynamicObject& racine, const std::string& cle,
                const std::vector<std::string>& noms)
{
    // The two lists run in parallel: entry i of `octets` belongs to entry i of `textes` and is
    // null when that name is valid UTF-8. If all the names are valid, the second list is left out.
    juce::Array<juce::var> textes, octets;
    bool tousUtf8 = true;
    for (const auto& n : noms)
    {
        textes.add(juce::String::fromUTF8(enUtf8(n).c_str()));
        octets.add(estUtf8(n) ? juce::var() : juce::var(juce::String(enHexadecimal(n))));
        tousUtf8 = tousUtf8 && estUtf8(n);
    }
    racine.setProperty(juce::Identifier(cle), textes);
    if (!tousUtf8)
        racine.setProperty(juce::Identifier(cle + "Bytes"), octets);
}

// cles: each parameter's JSON key, in IDS_PARAMETRES order.
juce::var rapport(const std::vector<Fichier>& fichiers, const PlanLot& plan,
                  const std::vector<juce::String>& cles)
{
    juce::Array<juce::var> liste;
    int echecs = 0;
    for (const auto& f : fichiers)
    {
        auto* o = new juce::DynamicObject();
        nommer(*o, "file", f.chemins.nom);
        o->setProperty("ok", f.bilan.has_value());
        o->setProperty("error", f.bilan.has_value()
                                    ? juce::var()
                                    : juce::var(juce::String::fromUTF8(f.erreur.c_str())));
        // A failed file's object stops here, with its name, `ok` and `error` only. A reader of the
        // report must look at `ok` before expecting the other keys.
        if (!f.bilan.has_value())
        {
            ++echecs;
            liste.add(juce::var(o));
            continue;
        }
        const auto& b = *f.bilan;
        nommer(*o, "output", absolu(f.chemins.sortie));
        o->setProperty("duration", nombre(static_cast<double>(b.trames) / b.frequence));
        o->setProperty("frames", b.trames);
        // Guards the two uses of `analyse` below; without an analysis both keys are null. The
        // summary needs only an outcome, so it can be present when the profile is not.
        const bool autoFait = b.issueAuto.has_value() && b.issueAuto->analyse.has_value();
        o->setProperty("profile", autoFait
                                      ? juce::var(juce::String::fromUTF8(
                                            saturateur::nomDuProfil(b.issueAuto->analyse->profil)))
                                      : juce::var());
        o->setProperty("bySound",
                       autoFait ? juce::var(!b.issueAuto->analyse->parNom) : juce::var());
        o->setProperty("summary",
                       b.issueAuto.has_value() ? juce::var(b.issueAuto->texte) : juce::var());
        auto* reglages = new juce::DynamicObject();
        // `cles` and `valeurs` are paired by index, so both must follow the order of
        // IDS_PARAMETRES.
        for (size_t i = 0; i < cles.size(); ++i)
            reglages->setProperty(cles[i], nombre(b.valeurs[i]));
        o->setProperty("settings", juce::var(reglages));
        o->setProperty("loudnessIn", nombre(f.integreeEntree));
        o->setProperty("loudnessOut", nombre(f.integreeSortie));
        // With -INFINITY as the floor, a silent output gives minus infinity instead of JUCE's
        // default of -100 dB, and nombre then turns it into null. A peak of 0.5 gives about -6.02.
        o->setProperty("peakOut", nombre(juce::Decibels::gainToDecibels(b.crete, -INFINITY)));
        o->setProperty("clipped", b.ecretes);
        o->setProperty("warning", b.manque.empty()
                                      ? juce::var()
                                      : juce::var(juce::String::fromUTF8(b.manque.c_str())));
        if (!f.chemins.image.empty() && f.erreurImage.empty())
            nommer(*o, "picture", absolu(f.chemins.image));
        else
            o->setProperty("picture", juce::var());
        liste.add(juce::var(o));
    }
    auto* racine = new juce::DynamicObject();
    racine->setProperty("files", liste);
    listerNoms(*racine, "skipped", plan.nonAudio);
    listerNoms(*racine, "notRegular", plan.nonReguliers);
    racine->setProperty("failed", echecs);
    return juce::var(racine);
}

void ecrireRapport(FichierSortie& sortie, const juce::var& json)
{
    const auto texte = enJson(json, true) + "\n";
    {
        // The inner scope destroys the stream before terminer is called.
        auto flux = sortie.flux();
        flux->write(texte.data(), texte.size());
    }
    sortie.terminer();
}

// Renders the files on `fils` workers, while this (message) thread answers their calls and
// draws the progress line. Each file gets a processor of its own, made fresh for it: what a
// file becomes never depends on which worker took it, nor on the others.
void rendreTout(std::vector<Fichier>& fichiers, const OptionsLot& o, int fils)
{
    // Next index to hand out. The atomic increment gives each index to a single worker, so the
    // records need no lock, provided the vector is not resized while the workers run.
    std::atomic<size_t> suivant{0};
    std::atomic<int> faits{0}, finis{0};
    std::atomic<juce::int64> millisecondesFaites{0};

    const auto travailler = [&]
    {
        for (size_t i = suivant++; i < fichiers.size(); i = suivant++)
        {
            auto& f = fichiers[i];
            // A record that already carries an error is not rendered, but still counts as done
            // below.
            if (f.erreur.empty())
            {
                // A copy for each file: `o` is shared by the workers and must stay unchanged.
                auto options = o.rendu;
                options.entree = f.chemins.entree;
                options.sortie = f.chemins.sortie;
                options.nomPiste = sansExtension(f.chemins.nom);
                juce::int64 vus = 0; // ms of this file already counted
                try
                {
                    auto mesures = std::make_unique<MesuresRendu>();
                    f.bilan =
                        rendreFichier(options, mesures.get(),
                                      [&](juce::int64 ecrits, juce::int64, double frequence)
                                      {
                                          // `ecrits` is a running total for the file, so only the
                                          // growth since the last call is added. At 48000 Hz,
                                          // 48000 frames count as 1000 ms, and a next call with
                                          // 72000 adds 500.
                                          const auto ms = static_cast<juce::int64>(
                                              1000.0 * static_cast<double>(ecrits) / frequence);
                                          millisecondesFaites += ms - vus;
                                          vus = ms;
                                      });
                    f.integreeEntree = mesures->entree.mesures().integree;
                    f.integreeSortie = mesures->sortie.mesures().integree;
                    f.debutImage = mesures->debutSecondeLaPlusForte();
                }
                catch (const Erreur& e)
                {
                    // A second line says what Auto needed.
                    f.bilan.reset();
                    // "a\nb" is split into error "a" and need "b". Without a line break, substr
                    // takes the whole message and `besoin` stays empty.
                    const auto saut = e.message.find('\n');
                    f.erreur = e.message.substr(0, saut);
                    if (saut != std::string::npos)
                        f.besoin = e.message.substr(saut + 1);
                }
                catch (const std::exception& e)
                {
                    f.bilan.reset();
                    f.erreur = e.what();
                }
                catch (...)
                {
                    // An exception that left a thread's function would end the whole program
                    // through std::terminate, so whatever is thrown becomes this file's error.
                    f.bilan.reset();
                    f.erreur = "unexpected failure";
                }
            }
            ++faits;
        }
        // Raised last, once this worker has no file left to take; the waiting loop below counts on
        // it.
        ++finis;
    };

    // The total serves only the progress line, so the files are opened for it only when standard
    // error is a terminal. One that cannot be opened adds nothing here, and its error is left to
    // the render.
    double secondesTotales = 0.0;
    const bool terminal = isatty(2) != 0;
    if (terminal)
        for (const auto& f : fichiers)
            try
            {
                Entree e(f.chemins.entree);
                secondesTotales += static_cast<double>(e.promis()) / e.frequence();
            }
            catch (const Erreur&)
            {
            }
    Progression progression(static_cast<int>(fichiers.size()), secondesTotales);

    std::vector<std::thread> ouvriers;
    for (int k = 0; k < fils; ++k)
        try
        {
            ouvriers.emplace_back(travailler);
        }
        catch (const std::system_error&)
        {
            break; // fewer workers than asked: the others share the files
        }
    // Throwing is possible here because no thread is running: destroying a std::thread that has
    // not been joined would end the program.
    if (ouvriers.empty())
        throw Erreur{"cannot start a worker thread"};
    // Compared with the workers that really started, not with `fils`, which may be more; otherwise
    // the loop would never end.
    while (finis.load() < static_cast<int>(ouvriers.size()))
    {
        // This wait is where the workers' calls to the message thread get answered. Going straight
        // to join would block this thread while a worker waits for it.
        patienter(REGARD_MS);
        progression.afficher(faits.load(),
                             static_cast<double>(millisecondesFaites.load()) / 1000.0);
    }
    // Joining also makes all that the workers wrote in the records visible to this thread.
    for (auto& t : ouvriers)
        t.join();
}

} // namespace

int commandeLot(const Arguments& args)
{
    OptionsLot o;
    // Filled while `modele` exists and used for the report long after it is gone, in the order of
    // IDS_PARAMETRES that rapport expects.
    std::vector<juce::String> cles;
    {
        // The options are checked against the plug-in's own parameters.
        VelmoraProcessor modele(VelmoraProcessor::Lien::Aucun);
        o = lireOptionsLot(args, modele.parametres);
        for (const char* id : IDS_PARAMETRES)
            cles.push_back(cleJson(*modele.parametres.getParameter(id)));
    }
    if (o.aide)
        return afficherAide("batch");
    // A --state that is not a state fails the batch before any file.
    if (!o.rendu.etat.empty())
        lireEtat(o.rendu.etat);
    const auto plan = planifierLot(o);

    // The plan holds: now the writing may start.
    if (plan.creerDossierSortie && ::mkdir(o.dossierSortie.c_str(), 0777) != 0 && errno != EEXIST)
        throw Erreur{"cannot create OUT_DIR " + afficher(o.dossierSortie) + ": " +
                     std::strerror(errno)};
    // Constructed before the renders, so that if it throws, no file has been rendered yet.
    std::optional<FichierSortie> fichierRapport;
    if (!o.rapport.empty())
        fichierRapport.emplace(o.rapport, "REPORT");

    // The records follow the plan's order, and so do the table and the report, whichever worker
    // finishes first.
    std::vector<Fichier> fichiers;
    for (const auto& f : plan.fichiers)
    {
        Fichier fichier;
        fichier.chemins = f;
        fichiers.push_back(std::move(fichier));
    }
    const auto listeNoms = [](const std::vector<std::string>& noms)
    {
        std::string l;
        for (const auto& n : noms)
            l += (l.empty() ? "" : ", ") + afficher(n);
        return l;
    };
    if (!plan.nonAudio.empty())
        ecrireErreur("velmora: skipped (not audio): " + listeNoms(plan.nonAudio));
    if (!plan.nonReguliers.empty())
        ecrireErreur("velmora: skipped (not a regular file): " + listeNoms(plan.nonReguliers));

    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    const int coeurs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // No more workers than files: 8 cores and 3 files give 3. With no file the upper bound is
    // still 1, since std::clamp needs its bounds in order.
    const int fils =
        std::clamp(o.fils > 0 ? o.fils : coeurs, 1, std::max(1, static_cast<int>(fichiers.size())));
    // This cap is what makes the static_assert on temporary files hold at run time.
    rendreTout(fichiers, o, std::min(fils, FILS_MAX));

    // The framework's drawing belongs to this thread: the pictures come after the workers.
    if (o.images)
        for (auto& f : fichiers)
            if (f.bilan.has_value())
                try
                {
                    // Uses the state and the loudest second kept from the render. If the picture
                    // fails, `bilan` stays, so the audio is still reported as rendered.
                    ecrireImageEcran(f.chemins.entree, f.bilan->etat, f.debutImage,
                                     f.chemins.image);
                }
                catch (const Erreur& e)
                {
                    f.erreurImage = e.message;
                }

    // A file counts at most once: a failed render skips the rest of the loop, and no picture was
    // tried for it.
    int echecs = 0;
    for (const auto& f : fichiers)
    {
        const auto nom = afficher(f.chemins.nom);
        if (!f.bilan.has_value())
        {
            ++echecs;
            ecrireErreur("velmora: " + nom + ": " + f.erreur +
                         (f.besoin.empty() ? "" : " (" + f.besoin + ")"));
            continue;
        }
        avertir(*f.bilan, nom + ": ");
        if (!f.erreurImage.empty())
        {
            ++echecs;
            ecrireErreur("velmora: " + nom + ": " + f.erreurImage);
        }
    }

    std::string texte = tableau(fichiers);
    if (!plan.nonAudio.empty())
        texte += "skipped (not audio): " + listeNoms(plan.nonAudio) + "\n";
    if (!plan.nonReguliers.empty())
        texte += "skipped (not a regular file): " + listeNoms(plan.nonReguliers) + "\n";
    // The report is written even when the table cannot be shown.
    std::optional<Erreur> erreurSortie;
    try
    {
        ecrireSortie(texte);
    }
    catch (const Erreur& e)
    {
        erreurSortie = e;
    }
    if (fichierRapport.has_value())
        ecrireRapport(*fichierRapport, rapport(fichiers, plan, cles));
    // Thrown only after the report, and in place of the exit code below.
    if (erreurSortie.has_value())
        throw *erreurSortie;
    if (fichiers.empty())
        ecrireErreur("velmora: no audio file in " + afficher(o.dossierEntree));
    // An empty batch is a failure too, and so is a picture that failed when all the audio was
    // rendered.
    return echecs > 0 || fichiers.empty() ? ECHEC : SUCCES;
}

} // namespace velmora::cli
