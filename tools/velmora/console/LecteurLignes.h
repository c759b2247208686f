#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>

namespace velmora::console
{

// Longest command line taken from the standard input; a longer one is refused whole.
inline constexpr std::size_t LIGNE_MAX = 64 * 1024;

// Cuts what arrives on a descriptor into lines, holding at most LIGNE_MAX bytes of an unfinished
// one.
class LecteurLignes
{
public:
    // Reads what is there (one read); false at the end of the input.
    bool lire(int fd);
    // The next whole line without its end, in order; `tropLongue` when it was longer than
    // LIGNE_MAX (its text is then left out). False when no whole line waits.
    bool suivante(std::string& ligne, bool& tropLongue);

private:
    std::string enCours;
    bool dansTropLongue = false;                     // dropping bytes until the next line end
    std::deque<std::pair<std::string, bool>> pretes; // whole lines, and whether too long
};

} // namespace velmora::console
