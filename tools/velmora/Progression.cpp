/*
 * Draws a percentage bar on one stderr line: avancer and terminer both go through dessiner, whose
 * dernier (-1 until the first drawing) prevents repeats and tells the destructor whether a line
 * needs ending.
 */
#include "Progression.h"

#include "Signaux.h"

#include <algorithm>
#include <iostream>
#include <unistd.h>

namespace velmora::cli
{
namespace
{
constexpr int LARGEUR = 40;
constexpr int CENT = 100;
} // namespace

Progression::Progression(juce::int64 t) : total(t), actif(t > 0 && ::isatty(STDERR_FILENO) != 0) {}

Progression::~Progression()
{
    if (actif && dernier >= 0)
    {
        std::cerr << "\n";
        ligneDeProgression(false);
    }
}

void Progression::avancer(juce::int64 fait)
{
    if (actif)
        dessiner(static_cast<int>(std::clamp<juce::int64>(CENT * fait / total, 0, CENT)));
}

void Progression::terminer()
{
    if (actif && dernier >= 0)
        dessiner(CENT);
}

void Progression::dessiner(int pourcent)
{
    if (pourcent == dernier)
        return;
    dernier = pourcent;
    // At 42 %, 42 * 40 / 100 gives 16 '#' and 24 spaces.
    const int plein = pourcent * LARGEUR / CENT;
    // Set before the write, so a signal during it still clears the bar.
    ligneDeProgression(true);
    std::cerr << "\r[" << std::string(static_cast<size_t>(plein), '#')
              << std::string(static_cast<size_t>(LARGEUR - plein), ' ') << "] " << pourcent << " %"
              << std::flush;
}

} // namespace velmora::cli
