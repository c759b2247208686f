#pragma once

#include "Colonnes.h"

#include <string>
#include <vector>

namespace velmora::console
{

// Spaces between two columns.
inline constexpr int ECART = 2;

// Where the table's columns go on a screen of a given width.
struct Disposition
{
    std::vector<std::size_t> colonnes; // shown, in table order (indices into COLONNES)
    std::vector<int> x, largeurs;      // first screen column and width of each

    // The cells of one line, each cut and aligned in its place; `textes` holds one per column
    // of COLONNES. The line starts with `marge` (as wide as the margin disposer was given).
    std::string ligne(const std::vector<std::string>& textes, const std::string& marge) const;
    std::vector<std::string> titres() const;
};

// On a screen narrower than the whole table, the columns with the highest priority number are
// left out first, then the track column shrinks down to LARGEUR_PISTE_MIN.
Disposition disposer(int largeurEcran, int marge);

} // namespace velmora::console
