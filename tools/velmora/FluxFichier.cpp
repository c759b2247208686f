/*
 * Serves a regular file to JUCE's readers through a descriptor, keeping its own position rather
 * than the kernel's. The constructor opens first and tests the open descriptor, so the file tested
 * is the one read. A read comes up short at the end and on an error alike; etat tells them apart.
 */
#include "FluxFichier.h"

#include "Chemins.h"
#include "Options.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::cli
{

FluxFichier::FluxFichier(const std::string& chemin, const std::string& role)
{
    const auto refus = [&](const std::string& raison)
    { return Erreur{"cannot read " + role + afficher(chemin) + ": " + raison}; };
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    descripteur = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descripteur < 0)
        throw refus(errno == ENOENT ? "no such file" : std::strerror(errno));
    struct stat st = {};
    if (::fstat(descripteur, &st) != 0)
    {
        // Saved first, since close may change errno.
        const int e = errno;
        ::close(descripteur);
        throw refus(std::strerror(e));
    }
    if (!S_ISREG(st.st_mode))
    {
        ::close(descripteur);
        throw refus(S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file");
    }
    taille = static_cast<juce::int64>(st.st_size);
    dev = st.st_dev;
    ino = st.st_ino;
}

FluxFichier::~FluxFichier()
{
    ::close(descripteur);
}

juce::Result FluxFichier::etat() const
{
    return erreur == 0 ? juce::Result::ok() : juce::Result::fail(std::strerror(erreur));
}

int FluxFichier::read(void* destination, int octets)
{
    auto* o = static_cast<char*>(destination);
    int lus = 0;
    while (lus < octets)
    {
        const ssize_t k = ::pread(descripteur, o + lus, static_cast<size_t>(octets - lus),
                                  static_cast<off_t>(position));
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0)
        {
            if (erreur == 0)
                erreur = errno;
            break;
        }
        // Only 0 means the end: given 60 of 100 bytes, the loop asks for the other 40.
        if (k == 0)
            break;
        lus += static_cast<int>(k);
        position += k;
    }
    return lus;
}

bool FluxFichier::setPosition(juce::int64 nouvelle)
{
    // A position past the end is kept as given, and a read there returns 0 bytes.
    position = std::max<juce::int64>(0, nouvelle);
    return true;
}

} // namespace velmora::cli
