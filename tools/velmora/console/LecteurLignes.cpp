/*
 * Rebuilds lines from pieces cut anywhere: lire adds bytes to the unfinished line and queues it at
 * each '\n', and suivante empties that queue in order.
 */
#include "LecteurLignes.h"

#include <array>
#include <cerrno>
#include <unistd.h>

namespace velmora::console
{

bool LecteurLignes::lire(int fd)
{
    std::array<char, 4096> morceau{};
    const auto n = ::read(fd, morceau.data(), morceau.size());
    // An interrupted read or an empty non-blocking descriptor is not the end of the input; other
    // errors are reported as if it were.
    if (n < 0)
        return errno == EINTR || errno == EAGAIN;
    if (n == 0)
        return false;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
    {
        const char c = morceau[i];
        if (c == '\n')
        {
            pretes.emplace_back(dansTropLongue ? std::string() : std::move(enCours),
                                dansTropLongue);
            // Needed after the move, which leaves the string's content unspecified.
            enCours.clear();
            dansTropLongue = false;
        }
        else if (!dansTropLongue)
        {
            enCours.push_back(c);
            if (enCours.size() > LIGNE_MAX)
            {
                enCours = std::string();
                dansTropLongue = true;
            }
        }
    }
    return true;
}

bool LecteurLignes::suivante(std::string& ligne, bool& tropLongue)
{
    if (pretes.empty())
        return false;
    ligne = std::move(pretes.front().first);
    tropLongue = pretes.front().second;
    pretes.pop_front();
    return true;
}

} // namespace velmora::console
