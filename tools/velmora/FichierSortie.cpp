#include "FichierSortie.h"

#include "Chemins.h"
#include "Options.h"
#include "Signaux.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora::cli
{
namespace
{

constexpr size_t TAILLE_TAMPON = 1 << 16;
constexpr int ESSAIS_NOM = 1000;
// Before the umask, as any tool creates a file.
constexpr mode_t MODE_CREATION = 0666;

// write(2) until everything is out; false with errno set on failure.
bool toutEcrire(int fd, const char* octets, size_t n)
{
    while (n > 0)
    {
        const ssize_t k = ::write(fd, octets, n);
        if (k < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        octets += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

} // namespace

// A buffered stream over a file descriptor that keeps its first error in `erreur`; once failed,
// every later write fails too. The descriptor stays open: its owner closes it.
class FluxDescripteur : public juce::OutputStream
{
public:
    FluxDescripteur(int fd, int& e) : descripteur(fd), erreur(e) { tampon.reserve(TAILLE_TAMPON); }
    ~FluxDescripteur() override { vider(); }

    void flush() override { vider(); }
    juce::int64 getPosition() override { return position; }
    bool setPosition(juce::int64 nouvelle) override
    {
        if (!vider())
            return false;
        // A pipe or a terminal cannot seek: the writer then leaves its header as first written.
        if (::lseek(descripteur, nouvelle, SEEK_SET) < 0)
            return false;
        position = nouvelle;
        return true;
    }
    bool write(const void* donnees, size_t n) override
    {
        if (erreur != 0)
            return false;
        const auto* octets = static_cast<const char*>(donnees);
        if (tampon.size() + n > TAILLE_TAMPON && !vider())
            return false;
        if (n >= TAILLE_TAMPON)
        {
            if (!toutEcrire(descripteur, octets, n))
                return echec();
        }
        else
            tampon.insert(tampon.end(), octets, octets + n);
        position += static_cast<juce::int64>(n);
        return true;
    }
    std::string lire(juce::int64 ou, size_t n) const
    {
        const auto debutTampon = position - static_cast<juce::int64>(tampon.size());
        if (ou < debutTampon || ou + static_cast<juce::int64>(n) > position)
            return {};
        return std::string(tampon.begin() + (ou - debutTampon),
                           tampon.begin() + (ou - debutTampon) + static_cast<juce::int64>(n));
    }
    bool remplacer(juce::int64 ou, const std::string& octets)
    {
        const auto debutTampon = position - static_cast<juce::int64>(tampon.size());
        if (ou < debutTampon || ou + static_cast<juce::int64>(octets.size()) > position)
            return false;
        std::copy(octets.begin(), octets.end(), tampon.begin() + (ou - debutTampon));
        return true;
    }

private:
    bool vider()
    {
        if (erreur != 0)
            return false;
        const bool ok = toutEcrire(descripteur, tampon.data(), tampon.size());
        tampon.clear();
        return ok || echec();
    }
    bool echec()
    {
        if (erreur == 0)
            erreur = errno != 0 ? errno : EIO;
        return false;
    }

    int descripteur;
    int& erreur;
    std::vector<char> tampon;
    juce::int64 position = 0;
};

namespace
{

// Where a path leads: the file itself when it exists (through any links, so that the file
// written in its stead sits in the same folder and the link stays a link), else the path.
std::string cheminReel(const std::string& chemin)
{
    std::string reel = chemin;
    if (char* r = ::realpath(chemin.c_str(), nullptr))
    {
        reel = r;
        std::free(r);
    }
    return reel;
}

// What the kernel does when it does not know O_TMPFILE, or the file system cannot do it.
bool sansFichierAnonyme(int e)
{
    return e == EOPNOTSUPP || e == ENOTSUP || e == EISDIR || e == EINVAL;
}

} // namespace

std::string obstacleALEcriture(const std::string& chemin)
{
    struct stat st = {};
    if (::stat(chemin.c_str(), &st) == 0)
    {
        if (S_ISDIR(st.st_mode))
            return "it is a folder";
        if (!S_ISREG(st.st_mode))
            return {};
        if (::faccessat(AT_FDCWD, chemin.c_str(), W_OK, AT_EACCESS) != 0)
            return errno == EACCES ? "it is write-protected" : std::strerror(errno);
    }
    else if (errno != ENOENT)
        return std::strerror(errno);
    // The file is written beside its destination, then renamed there.
    const auto dossier = dossierDe(cheminReel(chemin));
    if (::faccessat(AT_FDCWD, dossier.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno == ENOENT ? "no such folder" : std::strerror(errno);
    return {};
}

FichierSortie::FichierSortie(const std::string& chemin, const std::string& r)
    : role(r), affiche(afficher(chemin)), destination(chemin)
{
    if (chemin == "-")
    {
        // A terminal would show the audio as text, as gzip and xz refuse to.
        if (::isatty(STDOUT_FILENO) != 0)
            throw Erreur{"OUT - is stdout, a terminal here: send it to a file or a pipe"};
        direct = true;
        descripteur = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (descripteur < 0)
            echouer(errno, "cannot write");
        return;
    }
    if (const auto obstacle = obstacleALEcriture(chemin); !obstacle.empty())
        throw Erreur{"cannot write " + role + " " + affiche + ": " + obstacle};
    struct stat st = {};
    if (::stat(destination.c_str(), &st) == 0)
    {
        if (!S_ISREG(st.st_mode))
        {
            // A device or a pipe: never replaced, written as it is.
            direct = true;
            descripteur = ::open(destination.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (descripteur < 0)
                echouer(errno, "cannot write");
            return;
        }
        existait = true;
        modePrecedent = st.st_mode & 07777;
        destination = cheminReel(destination);
    }

    // Nameless until complete, where the file system can; it needs /proc to be named then.
    if (::access("/proc/self/fd", X_OK) == 0)
    {
        descripteur =
            ::open(dossierDe(destination).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, MODE_CREATION);
        if (descripteur >= 0)
        {
            sansNom = true;
            return;
        }
        if (!sansFichierAnonyme(errno))
            echouer(errno, "cannot write");
    }
    ouvrirAvecNom();
}

void FichierSortie::ouvrirAvecNom()
{
    // A name of this process's own, never one that exists: two renders to one OUT never share
    // it, and someone else's file of that name is never touched.
    for (int i = 0; i < ESSAIS_NOM && descripteur < 0; ++i)
    {
        temporaire = nomTemporaire(i);
        surveillance =
            creerTemporaire(temporaire.c_str(),
                            [&]
                            {
                                descripteur =
                                    ::open(temporaire.c_str(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, MODE_CREATION);
                                return descripteur >= 0;
                            });
        if (surveillance < 0)
        {
            const int e = errno;
            temporaire.clear();
            if (e != EEXIST)
                echouer(e, "cannot write");
        }
    }
    if (descripteur < 0)
        echouer(EEXIST, "cannot write");
}

std::string FichierSortie::nomTemporaire(int essai) const
{
    const std::string suffixe =
        ".velmora-" + std::to_string(::getpid()) + "-" + std::to_string(essai);
    const auto barre = destination.find_last_of('/');
    const std::string dossier = barre == std::string::npos ? "" : destination.substr(0, barre + 1);
    std::string nom = nomDe(destination);
    // The destination's name shortened as far as needed: the file system's limit holds for the
    // temporary name too.
    long limite = ::pathconf(dossierDe(destination).c_str(), _PC_NAME_MAX);
    if (limite <= 0)
        limite = NAME_MAX;
    const auto garde =
        static_cast<size_t>(std::max<long>(0, limite - static_cast<long>(suffixe.size())));
    if (nom.size() > garde)
        nom.resize(garde);
    return dossier + nom + suffixe;
}

FichierSortie::~FichierSortie()
{
    if (descripteur >= 0)
        ::close(descripteur);
    if (!termine && !temporaire.empty())
    {
        ::unlink(temporaire.c_str());
        oublierTemporaire(surveillance);
    }
}

std::unique_ptr<juce::OutputStream> FichierSortie::flux()
{
    auto f = std::make_unique<FluxDescripteur>(descripteur, erreur);
    fluxCree = f.get();
    return f;
}

bool FichierSortie::peutRevenir() const
{
    return ::lseek(descripteur, 0, SEEK_CUR) >= 0;
}

juce::int64 FichierSortie::position() const
{
    return fluxCree != nullptr ? fluxCree->getPosition() : 0;
}

std::string FichierSortie::dejaEcrit(juce::int64 ou, size_t n) const
{
    return fluxCree != nullptr ? fluxCree->lire(ou, n) : std::string();
}

void FichierSortie::reecrire(juce::int64 ou, const std::string& octets)
{
    if (erreur != 0)
        return;
    size_t fait = 0;
    while (fait < octets.size())
    {
        const ssize_t k = ::pwrite(descripteur, octets.data() + fait, octets.size() - fait,
                                   static_cast<off_t>(ou) + static_cast<off_t>(fait));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
        {
            erreur = k < 0 ? errno : EIO;
            return;
        }
        fait += static_cast<size_t>(k);
    }
}

bool FichierSortie::remplacer(juce::int64 position, const std::string& octets)
{
    return fluxCree != nullptr && fluxCree->remplacer(position, octets);
}

void FichierSortie::verifier() const
{
    if (erreur != 0)
        echouer(erreur, "write error on");
}

void FichierSortie::terminer()
{
    verifier();
    if (!direct)
    {
        // On disk before it takes the previous file's place.
        if (::fsync(descripteur) != 0)
            echouer(errno, "write error on");
        if (existait)
            ::fchmod(descripteur, modePrecedent);
    }
    if (sansNom)
    {
        // A name at last, for the rename: linked from the descriptor, as only /proc allows
        // without privileges.
        const std::string lien = "/proc/self/fd/" + std::to_string(descripteur);
        for (int i = 0; i < ESSAIS_NOM && surveillance < 0; ++i)
        {
            temporaire = nomTemporaire(i);
            surveillance =
                creerTemporaire(temporaire.c_str(),
                                [&] {
                                    return ::linkat(AT_FDCWD, lien.c_str(), AT_FDCWD,
                                                    temporaire.c_str(), AT_SYMLINK_FOLLOW) == 0;
                                });
            if (surveillance < 0)
            {
                const int e = errno;
                temporaire.clear();
                if (e != EEXIST)
                    echouer(e, "cannot write");
            }
        }
        if (surveillance < 0)
            echouer(EEXIST, "cannot write");
    }
    const int fd = descripteur;
    descripteur = -1;
    if (::close(fd) != 0 && errno != EINTR)
        echouer(errno, "write error on");
    if (direct)
    {
        termine = true;
        return;
    }
    if (::rename(temporaire.c_str(), destination.c_str()) != 0)
        echouer(errno, "cannot write");
    termine = true;
    oublierTemporaire(surveillance);
    surveillance = -1;
    // The rename itself on disk; a folder that cannot be synced changes nothing to the result.
    const int dossier = ::open(dossierDe(destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dossier >= 0)
    {
        ::fsync(dossier);
        ::close(dossier);
    }
}

void FichierSortie::echouer(int numero, const char* quoi) const
{
    throw Erreur{std::string(quoi) + " " + role + " " + affiche + ": " + std::strerror(numero)};
}

} // namespace velmora::cli
