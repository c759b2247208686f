#include "Commandes.h"
#include "Entree.h"
#include "FichierEtat.h"
#include "FichierSortie.h"
#include "FilDesMessages.h"
#include "Hote.h"
#include "ImageEcran.h"
#include "Json.h"
#include "MemeFichier.h"
#include "RenduFichier.h"
#include "Signaux.h"

#include "auto/Profils.h"
#include "processor/Parametres.h"

#include <atomic>
#include <iostream>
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
    juce::File entree, sortie, image;
    std::optional<BilanRendu> bilan;
    double integreeEntree = 0.0, integreeSortie = 0.0; // LUFS
    juce::int64 debutImage = 0;
    std::string erreur;      // empty when the file was rendered
    std::string erreurImage; // the picture's own failure
};

// The audio files directly in the folder, by name; the others go to `autres`.
std::vector<juce::File> fichiersAudio(const juce::File& dossier, juce::StringArray& autres)
{
    auto tous =
        dossier.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::yes);
    std::sort(tous.begin(), tous.end(),
              [](const juce::File& a, const juce::File& b)
              { return a.getFileName() < b.getFileName(); });
    std::vector<juce::File> audio;
    for (const auto& f : tous)
        if (extensionLue(f))
            audio.push_back(f);
        else
            autres.add(f.getFileName());
    return audio;
}

void verifierDossiers(const OptionsLot& o)
{
    const auto& in = o.dossierEntree;
    const auto& out = o.dossierSortie;
    if (!in.isDirectory())
        throw Erreur{"IN_DIR " + in.getFullPathName().toStdString() + " is not a folder"};
    if (memeFichier(in, out))
        throw Erreur{"OUT_DIR must not be IN_DIR"};
    if (out.exists() && !out.isDirectory())
        throw Erreur{"OUT_DIR " + out.getFullPathName().toStdString() + " is not a folder"};
    if (!out.exists())
        if (const auto r = out.createDirectory(); r.failed())
            throw Erreur{"cannot create OUT_DIR " + out.getFullPathName().toStdString() + ": " +
                         r.getErrorMessage().toStdString()};
}

// Checks the settings once, before any file: a bad value or --state fails the batch at once.
void verifierReglages(const OptionsRendu& o)
{
    VelmoraProcessor p(VelmoraProcessor::Lien::Aucun);
    if (o.etat != juce::File())
    {
        const auto blob = lireEtat(o.etat);
        p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    }
    for (const auto& [nom, texte] : o.reglages)
        if (nom != "auto")
            appliquerOption(p.parametres, nom, texte);
}

// "3:07" for a number of seconds.
juce::String minutesSecondes(double s)
{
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
        if (affiche)
            std::cerr << "\r\033[K" << std::flush;
    }
    void afficher(int faits, double secondesFaites)
    {
        if (!actif)
            return;
        const double ecoule = (juce::Time::getMillisecondCounterHiRes() - debut) / 1000.0;
        if (ecoule - dernier < PROGRESSION_SECONDES && faits < total)
            return;
        dernier = ecoule;
        juce::String ligne = juce::String(faits) + "/" + juce::String(total) + " files, " +
                             juce::String(secondesFaites / 60.0, 1) + "/" +
                             juce::String(audioTotal / 60.0, 1) + " min of audio";
        if (secondesFaites > 0.0 && audioTotal > secondesFaites)
            ligne << ", about " +
                         minutesSecondes(ecoule * (audioTotal - secondesFaites) / secondesFaites) +
                         " left";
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
    return gain > 0.0f ? enDecibels(gain) + " dBFS" : juce::String("-inf dBFS");
}

void afficherTableau(const std::vector<Fichier>& fichiers)
{
    const juce::StringArray titres = {
        "file",     "duration", "profile", "style", "drive", "low cut", "LUFS in" + FLECHE + "out",
        "peak out", "clipped"};
    std::vector<juce::StringArray> lignes;
    for (const auto& f : fichiers)
    {
        juce::StringArray l;
        l.add(f.entree.getFileName());
        if (!f.bilan.has_value())
        {
            l.add("failed: " + juce::String(f.erreur));
            lignes.push_back(l);
            continue;
        }
        const auto& b = *f.bilan;
        l.add(juce::String(static_cast<double>(b.trames) / b.frequence, 1) + " s");
        l.add(profil(b));
        l.add(b.reglages["style"]);
        l.add(b.reglages["drive"]);
        l.add(b.reglages["coupeBas"]);
        l.add(lufs(f.integreeEntree) + FLECHE + lufs(f.integreeSortie));
        l.add(crete(b.crete));
        l.add(juce::String(b.ecretes));
        lignes.push_back(l);
    }
    std::vector<int> largeurs;
    for (const auto& t : titres)
        largeurs.push_back(t.length());
    // Every cell but a failure's message, which runs on past the columns it stands in.
    for (const auto& l : lignes)
        for (int i = 0; i < l.size(); ++i)
            if (i + 1 < l.size() || l.size() == titres.size())
                largeurs[(size_t)i] = std::max(largeurs[(size_t)i], l[i].length());
    const auto ecrire = [&](const juce::StringArray& l)
    {
        juce::String texte;
        for (int i = 0; i < l.size(); ++i)
            texte << (i + 1 < l.size() ? l[i].paddedRight(' ', largeurs[(size_t)i] + 2) : l[i]);
        std::cout << texte.trimEnd() << "\n";
    };
    ecrire(titres);
    for (const auto& l : lignes)
        ecrire(l);
}

juce::var enJson(const std::vector<Fichier>& fichiers, const juce::StringArray& autres)
{
    juce::Array<juce::var> liste;
    int echecs = 0;
    for (const auto& f : fichiers)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("file", f.entree.getFileName());
        o->setProperty("ok", f.bilan.has_value());
        o->setProperty("error", f.bilan.has_value() ? juce::var() : juce::var(f.erreur));
        if (!f.bilan.has_value())
        {
            ++echecs;
            liste.add(juce::var(o));
            continue;
        }
        const auto& b = *f.bilan;
        o->setProperty("output", f.sortie.getFullPathName());
        o->setProperty("duration", nombre(static_cast<double>(b.trames) / b.frequence));
        o->setProperty("frames", b.trames);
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
        for (size_t i = 0; i < IDS_PARAMETRES.size(); ++i)
            reglages->setProperty(IDS_PARAMETRES[i], nombre(b.valeurs[i]));
        o->setProperty("settings", juce::var(reglages));
        o->setProperty("loudnessIn", nombre(f.integreeEntree));
        o->setProperty("loudnessOut", nombre(f.integreeSortie));
        o->setProperty("peakOut", nombre(juce::Decibels::gainToDecibels(b.crete, -INFINITY)));
        o->setProperty("clipped", b.ecretes);
        o->setProperty("warning", b.manque.empty() ? juce::var() : juce::var(b.manque));
        o->setProperty("picture", f.image != juce::File() && f.erreurImage.empty()
                                      ? juce::var(f.image.getFullPathName())
                                      : juce::var());
        liste.add(juce::var(o));
    }
    auto* racine = new juce::DynamicObject();
    racine->setProperty("files", liste);
    juce::Array<juce::var> sautes;
    for (const auto& a : autres)
        sautes.add(a);
    racine->setProperty("skipped", sautes);
    racine->setProperty("failed", echecs);
    return juce::var(racine);
}

void ecrireRapport(const juce::File& f, const juce::var& json)
{
    const auto texte = juce::JSON::toString(json, false) + "\n";
    FichierSortie sortie(f, "REPORT");
    {
        auto flux = sortie.flux();
        if (!flux->writeText(texte, false, false, "\n"))
        {
            flux.reset();
            sortie.verifier();
            throw Erreur{"write error on REPORT " + f.getFullPathName().toStdString()};
        }
    }
    sortie.terminer();
}

// Renders the files on `fils` workers, while this (message) thread answers their calls and
// draws the progress line. Each file gets a processor of its own, made fresh for it: what a
// file becomes never depends on which worker took it, nor on the others.
void rendreTout(std::vector<Fichier>& fichiers, const OptionsLot& o, int fils)
{
    std::atomic<size_t> suivant{0};
    std::atomic<int> faits{0}, finis{0};
    std::atomic<juce::int64> millisecondesFaites{0};

    const auto travailler = [&]
    {
        for (size_t i = suivant++; i < fichiers.size(); i = suivant++)
        {
            auto& f = fichiers[i];
            if (f.erreur.empty())
            {
                auto options = o.rendu;
                options.entree = f.entree;
                options.sortie = f.sortie;
                options.nomPiste = f.entree.getFileNameWithoutExtension().toStdString();
                juce::int64 vus = 0; // ms of this file already counted
                try
                {
                    auto mesures = std::make_unique<MesuresRendu>();
                    f.bilan =
                        rendreFichier(options, mesures.get(),
                                      [&](juce::int64 ecrits, juce::int64, double frequence)
                                      {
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
                    f.bilan.reset();
                    f.erreur = e.message;
                }
                catch (const std::exception& e)
                {
                    f.bilan.reset();
                    f.erreur = e.what();
                }
                catch (...)
                {
                    f.bilan.reset();
                    f.erreur = "unexpected failure";
                }
            }
            ++faits;
        }
        ++finis;
    };

    double secondesTotales = 0.0;
    const bool terminal = isatty(2) != 0;
    if (terminal)
        for (const auto& f : fichiers)
            try
            {
                Entree e(f.entree);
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
    if (ouvriers.empty())
        throw Erreur{"cannot start a worker thread"};
    while (finis.load() < static_cast<int>(ouvriers.size()))
    {
        patienter(REGARD_MS);
        progression.afficher(faits.load(),
                             static_cast<double>(millisecondesFaites.load()) / 1000.0);
    }
    for (auto& t : ouvriers)
        t.join();
}

} // namespace

int commandeLot(const Arguments& args)
{
    const auto o = lireOptionsLot(args);
    verifierReglages(o.rendu);
    verifierDossiers(o);

    juce::StringArray autres;
    std::vector<Fichier> fichiers;
    for (const auto& f : fichiersAudio(o.dossierEntree, autres))
    {
        Fichier fichier;
        fichier.entree = f;
        fichier.sortie = o.dossierSortie.getChildFile(f.getFileNameWithoutExtension() + ".wav");
        if (o.images)
            fichier.image = o.dossierSortie.getChildFile(f.getFileNameWithoutExtension() + ".png");
        for (const auto& autre : fichiers)
            if (autre.sortie == fichier.sortie)
                fichier.erreur = "same output name as " + autre.entree.getFileName().toStdString();
        fichiers.push_back(fichier);
    }
    if (o.rapport != juce::File())
        for (const auto& f : fichiers)
            for (const auto* chemin : {&f.entree, &f.sortie, &f.image})
                if (*chemin != juce::File() && memeFichier(o.rapport, *chemin))
                    throw Erreur{"REPORT must not name " + chemin->getFullPathName().toStdString()};
    if (!autres.isEmpty())
        std::cerr << "velmora: skipped (not audio): " << autres.joinIntoString(", ") << "\n";

    const int coeurs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int fils =
        std::clamp(o.fils > 0 ? o.fils : coeurs, 1, std::max(1, static_cast<int>(fichiers.size())));
    rendreTout(fichiers, o, std::min(fils, FILS_MAX));

    // The framework's drawing belongs to this thread: the pictures come after the workers.
    if (o.images)
        for (auto& f : fichiers)
            if (f.bilan.has_value())
                try
                {
                    ecrireImageEcran(f.entree, f.bilan->etat, f.debutImage, f.image);
                }
                catch (const Erreur& e)
                {
                    f.erreurImage = e.message;
                }

    int echecs = 0;
    for (const auto& f : fichiers)
    {
        const auto nom = f.entree.getFileName().toStdString();
        if (!f.bilan.has_value())
        {
            ++echecs;
            std::cerr << "velmora: " << nom << ": " << f.erreur << "\n";
            continue;
        }
        avertir(*f.bilan, nom + ": ");
        if (!f.erreurImage.empty())
        {
            ++echecs;
            std::cerr << "velmora: " << nom << ": " << f.erreurImage << "\n";
        }
    }

    afficherTableau(fichiers);
    if (!autres.isEmpty())
        std::cout << "skipped (not audio): " << autres.joinIntoString(", ") << "\n";
    if (o.rapport != juce::File())
        ecrireRapport(o.rapport, enJson(fichiers, autres));
    if (fichiers.empty())
        std::cerr << "velmora: no audio file in " << o.dossierEntree.getFullPathName() << "\n";
    return echecs > 0 || fichiers.empty() ? 1 : 0;
}

} // namespace velmora::cli
