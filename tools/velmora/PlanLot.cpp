/*
 * Plans a batch before anything is written. planifierLot checks both folders and throws at once if
 * one is unusable; lister then sorts the entries of IN_DIR into inputs and skipped names and
 * derives the output paths. The outputs are compared with the files the batch reads, then with
 * each other, and the report with both. Conflicts from these later steps gather in problemes and
 * are thrown as one Erreur, so a plan comes back only when there are none. Existing files are
 * matched by device and inode, and names without regard to case catch outputs that do not exist
 * yet.
 */
#include "PlanLot.h"

#include "Chemins.h"
#include "Entree.h"
#include "FichierSortie.h"
#include "MemeFichier.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::cli
{
namespace
{

// Both fields are needed: an inode number is unique only within its own file system.
struct Identite
{
    dev_t appareil;
    ino_t inode;
    bool operator==(const Identite&) const = default;
};

// The file a path leads to, through any links; nothing when it does not exist.
std::optional<Identite> identite(const std::string& chemin)
{
    struct stat st = {};
    if (::stat(chemin.c_str(), &st) != 0)
        return std::nullopt;
    return Identite{st.st_dev, st.st_ino};
}

// A file the batch writes, and what gives it.
struct Ecrit
{
    std::string chemin;
    std::string cle; // its name as a case-insensitive file system sees it
    std::optional<Identite> id;
    std::string source; // the input's path
};

std::string sansBarreFinale(std::string chemin)
{
    // "out//" becomes "out", and "/" stays as it is.
    while (chemin.size() > 1 && chemin.back() == '/')
        chemin.pop_back();
    return chemin;
}

// The entries of IN_DIR: regular files with an audio extension become inputs.
void lister(const std::string& dossier, const OptionsLot& o, const std::string& sortie,
            PlanLot& plan)
{
    DIR* d = ::opendir(dossier.c_str());
    if (d == nullptr)
        throw Erreur{"cannot read IN_DIR " + afficher(dossier) + ": " + std::strerror(errno)};
    while (const dirent* e = ::readdir(d))
    {
        const std::string nom = e->d_name;
        if (nom == "." || nom == "..")
            continue;
        const auto chemin = joindre(dossier, nom);
        // stat does not open: a FIFO here cannot hold the tool.
        struct stat st = {};
        // Links are followed: a link to a folder is passed over like a folder, while a dangling
        // link fails stat and lands in nonReguliers below.
        if (::stat(chemin.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        if (::stat(chemin.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            plan.nonReguliers.push_back(nom);
        else if (!extensionLue(nom))
            plan.nonAudio.push_back(nom);
        else
        {
            const auto base = joindre(sortie, sansExtension(nom));
            // Inputs whose names differ only in extension get the same paths here; the pair check
            // in planifierLot refuses them.
            plan.fichiers.push_back({nom, chemin, base + ".wav", o.images ? base + ".png" : ""});
        }
    }
    ::closedir(d);
    // readdir promises no order; sorting keeps the plan and its messages the same from run to run.
    std::sort(plan.fichiers.begin(), plan.fichiers.end(),
              [](const FichierLot& a, const FichierLot& b) { return a.nom < b.nom; });
    std::sort(plan.nonAudio.begin(), plan.nonAudio.end());
    std::sort(plan.nonReguliers.begin(), plan.nonReguliers.end());
}

} // namespace

PlanLot planifierLot(const OptionsLot& o)
{
    const auto entree = o.dossierEntree;
    const auto sortie = sansBarreFinale(o.dossierSortie);
    struct stat st = {};
    if (::stat(entree.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw Erreur{"IN_DIR " + afficher(entree) + " is not a folder"};
    if (memeFichier(entree, sortie))
        throw Erreur{"OUT_DIR must not be IN_DIR"};

    PlanLot plan;
    if (::stat(sortie.c_str(), &st) == 0)
    {
        if (!S_ISDIR(st.st_mode))
            throw Erreur{"OUT_DIR " + afficher(sortie) + " is not a folder"};
    }
    else if (errno == ENOENT)
        plan.creerDossierSortie = true;
    else
        throw Erreur{"cannot use OUT_DIR " + afficher(sortie) + ": " + std::strerror(errno)};
    // Creating a folder needs write and search permission on its parent, so a missing OUT_DIR is
    // judged by the folder that would hold it.
    const auto ouEcrire = plan.creerDossierSortie ? dossierDe(sortie) : sortie;
    // AT_EACCESS tests the effective user and group, as opening a file does, not the real ones.
    if (::faccessat(AT_FDCWD, ouEcrire.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        throw Erreur{
            (plan.creerDossierSortie ? "cannot create OUT_DIR " : "cannot write in OUT_DIR ") +
            afficher(sortie) + ": " + std::strerror(errno)};

    lister(entree, o, sortie, plan);

    // What the batch reads: a write must reach none of them.
    std::vector<std::pair<Identite, std::string>> lus;
    for (const auto& f : plan.fichiers)
        if (const auto id = identite(f.entree))
            lus.emplace_back(*id, "the input " + afficher(f.entree));
    if (!o.rendu.etat.empty())
        if (const auto id = identite(o.rendu.etat))
            lus.emplace_back(*id, "the --state file");
    // An empty id equals no entry of lus, so an output that does not exist yet yields an empty
    // string.
    const auto quiEst = [&](const std::optional<Identite>& id) -> std::string
    {
        for (const auto& [lu, quoi] : lus)
            if (id == lu)
                return quoi;
        return {};
    };

    std::vector<std::string> problemes;
    std::vector<Ecrit> ecrits;
    for (const auto& f : plan.fichiers)
        for (const auto* chemin : {&f.sortie, &f.image})
        {
            if (chemin->empty())
                continue;
            Ecrit e{*chemin, cleSansCasse(nomDe(*chemin)), identite(*chemin), f.entree};
            const auto affiche = afficher(*chemin);
            struct stat l = {};
            // lstat sees the link itself, which must be tested first: e.id already follows it and
            // would name its target.
            if (::lstat(chemin->c_str(), &l) == 0)
            {
                if (S_ISLNK(l.st_mode))
                    problemes.push_back(affiche + " is a link: batch writes through no link");
                else if (const auto quoi = quiEst(e.id); !quoi.empty())
                    problemes.push_back(affiche + " is " + quoi);
                else if (!S_ISREG(l.st_mode))
                    problemes.push_back(
                        "cannot write " + affiche + ": " +
                        (S_ISDIR(l.st_mode) ? "it is a folder" : "not a regular file"));
                else if (const auto obstacle = obstacleALEcriture(*chemin); !obstacle.empty())
                    problemes.push_back("cannot write " + affiche + ": " + obstacle);
            }
            ecrits.push_back(std::move(e));
        }

    // Two outputs that could be one file: the same name but for case, or one file already.
    // One line per pair of inputs: their pictures collide when their outputs do.
    std::map<std::string, size_t> parCle;
    std::set<std::pair<std::string, std::string>> paires;
    for (size_t i = 0; i < ecrits.size(); ++i)
    {
        // emplace keeps the first index for a key. With pictures, inputs A.flac and a.flac give
        // A.wav (0), A.png (1), a.wav (2) and a.png (3): 2 meets 0 and reports the pair, then 3
        // meets 1, but paires already holds that pair, so no second line is added.
        const auto [premier, nouveau] = parCle.emplace(ecrits[i].cle, i);
        const Ecrit* autre = nouveau ? nullptr : &ecrits[premier->second];
        // Different names can still be one file through hard links. The has_value test matters
        // because two empty ids compare equal, which would make two new files collide.
        for (size_t k = 0; autre == nullptr && k < i; ++k)
            if (ecrits[i].id.has_value() && ecrits[k].id == ecrits[i].id)
                autre = &ecrits[k];
        if (autre != nullptr && paires.emplace(autre->source, ecrits[i].source).second)
            problemes.push_back(afficher(autre->source) + " and " + afficher(ecrits[i].source) +
                                " would both write " + afficher(autre->chemin));
    }

    if (!o.rapport.empty())
    {
        const auto& r = o.rapport;
        const auto affiche = "REPORT " + afficher(r);
        const auto id = identite(r);
        // Equal names clash only inside the same folder; elsewhere just the identity counts.
        const bool dansSortie = memeFichier(dossierDe(r), sortie);
        std::string probleme;
        if (const auto quoi = quiEst(id); !quoi.empty())
            probleme = affiche + " is " + quoi;
        // The first match is kept, so the report adds at most one line.
        for (const auto& e : ecrits)
            if (probleme.empty() &&
                ((id.has_value() && e.id == id) || (dansSortie && e.cle == cleSansCasse(nomDe(r)))))
                probleme = affiche + " is " + afficher(e.chemin);
        // Its folder may be OUT_DIR, still to be created.
        if (probleme.empty() && !(dansSortie && plan.creerDossierSortie))
            if (const auto obstacle = obstacleALEcriture(r); !obstacle.empty())
                probleme = "cannot write " + affiche + ": " + obstacle;
        if (!probleme.empty())
            problemes.push_back(probleme);
    }

    if (!problemes.empty())
    {
        std::string lignes;
        for (const auto& p : problemes)
            lignes += (lignes.empty() ? "" : "\n") + p;
        throw Erreur{lignes};
    }
    return plan;
}

} // namespace velmora::cli
