#include "SortieStandard.h"

#include "Options.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace velmora::cli
{

void ecrireSortie(const std::string& texte)
{
    const char* o = texte.data();
    size_t reste = texte.size();
    while (reste > 0)
    {
        const ssize_t k = ::write(STDOUT_FILENO, o, reste);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            throw Erreur{std::string("cannot write to stdout: ") +
                         (k < 0 ? std::strerror(errno) : "nothing written")};
        o += k;
        reste -= static_cast<size_t>(k);
    }
}

void ecrireErreur(const std::string& ligne)
{
    const std::string texte = ligne + "\n";
    const char* o = texte.data();
    size_t reste = texte.size();
    while (reste > 0)
    {
        const ssize_t k = ::write(STDERR_FILENO, o, reste);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return; // nowhere left to say it
        o += k;
        reste -= static_cast<size_t>(k);
    }
}

} // namespace velmora::cli
