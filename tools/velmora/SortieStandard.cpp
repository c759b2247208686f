#include "SortieStandard.h"

#include "Options.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace velmora::cli
{
namespace
{
// All of texte to fd, again after a signal. False when a write fails (errno says why) or
// writes nothing (errno 0).
bool ecrireTout(int fd, const std::string& texte)
{
    const char* o = texte.data();
    size_t reste = texte.size();
    while (reste > 0)
    {
        errno = 0;
        const ssize_t k = ::write(fd, o, reste);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        o += k;
        reste -= static_cast<size_t>(k);
    }
    return true;
}
} // namespace

void ecrireSortie(const std::string& texte)
{
    if (!ecrireTout(STDOUT_FILENO, texte))
        throw Erreur{std::string("cannot write to stdout: ") +
                     (errno != 0 ? std::strerror(errno) : "nothing written")};
}

void ecrireErreur(const std::string& ligne)
{
    ecrireTout(STDERR_FILENO, ligne + "\n"); // on failure, nowhere is left to say it
}

} // namespace velmora::cli
