/*
 * Hands the measurements a passage free of NaN and infinity: the constructor looks for a first bad
 * sample and, if there is one, copies the channels, cleans the copies and points its own Passage
 * at them.
 */
#include "analysis/PassageFini.h"

#include <algorithm>
#include <cmath>

namespace tolvren
{

void remplacerNonFinis(float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(x[i]))
            x[i] = 0.0f;
}

PassageFini::PassageFini(const Passage& source) : fini(source)
{
    if (source.canaux == nullptr || source.efface || source.longueur <= 0)
        return;
    const auto nonFini = [](float v) { return !std::isfinite(v); };
    bool aRemplacer = false;
    for (int c = 0; c < source.nbCanaux && !aRemplacer; ++c)
        aRemplacer = std::any_of(source.canaux[c], source.canaux[c] + source.longueur, nonFini);
    if (!aRemplacer)
        return;

    for (int c = 0; c < source.nbCanaux; ++c)
    {
        copies.emplace_back(source.canaux[c], source.canaux[c] + source.longueur);
        remplacerNonFinis(copies.back().data(), source.longueur);
    }
    for (const auto& copie : copies)
        pointeurs.push_back(copie.data());
    // Taken only after the last push_back, which may move the pointer array.
    fini.canaux = pointeurs.data();
}

} // namespace tolvren
