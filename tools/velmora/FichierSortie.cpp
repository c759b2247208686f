#include "FichierSortie.h"

#include "Options.h"
#include "Signaux.h"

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

std::string parentDe(const std::string& chemin)
{
    const auto barre = chemin.find_last_of('/');
    return barre == std::string::npos ? "." : (barre == 0 ? "/" : chemin.substr(0, barre));
}

} // namespace

FichierSortie::FichierSortie(const juce::File& fichier, const std::string& r)
    : role(r), destination(fichier.getFullPathName().toStdString())
{
    struct stat st = {};
    if (::stat(destination.c_str(), &st) == 0)
    {
        if (S_ISDIR(st.st_mode))
            throw Erreur{"cannot write " + role + " " + destination + ": it is a folder"};
        if (!S_ISREG(st.st_mode))
        {
            // A device or a pipe: never replaced, written as it is.
            direct = true;
            descripteur = ::open(destination.c_str(), O_WRONLY | O_CLOEXEC);
            if (descripteur < 0)
                echouer(errno, "cannot write");
            return;
        }
        existait = true;
        modePrecedent = st.st_mode & 07777;
        // Through links to the file itself: the temporary file must sit in the same folder (the
        // same file system) as the file it replaces, and the link stays a link.
        if (char* reel = ::realpath(destination.c_str(), nullptr))
        {
            destination = reel;
            std::free(reel);
        }
    }
    else if (errno != ENOENT)
        echouer(errno, "cannot write");

    // A name of this process's own, never one that exists: two renders to one OUT never share it.
    const std::string base = destination + ".velmora-" + std::to_string(::getpid()) + "-";
    for (int i = 0; i < ESSAIS_NOM && descripteur < 0; ++i)
    {
        temporaire = base + std::to_string(i);
        surveillance = surveillerTemporaire(temporaire.c_str());
        if (surveillance < 0)
            echouer(ENAMETOOLONG, "cannot write");
        descripteur = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descripteur < 0)
        {
            const int e = errno;
            oublierTemporaire(surveillance);
            surveillance = -1;
            if (e != EEXIST)
            {
                temporaire.clear();
                echouer(e, "cannot write");
            }
        }
    }
    if (descripteur < 0)
    {
        temporaire.clear();
        echouer(EEXIST, "cannot write");
    }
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
    return std::make_unique<FluxDescripteur>(descripteur, erreur);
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
    const int dossier = ::open(parentDe(destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dossier >= 0)
    {
        ::fsync(dossier);
        ::close(dossier);
    }
}

void FichierSortie::echouer(int numero, const char* quoi) const
{
    throw Erreur{std::string(quoi) + " " + role + " " + destination + ": " + std::strerror(numero)};
}

} // namespace velmora::cli
