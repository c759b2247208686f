/*
 * Fits the table to a screen width: disposer picks the columns and their places once, and
 * Disposition::ligne then lays out each line from them.
 */
#include "Disposition.h"

#include "Largeur.h"

#include <algorithm>

namespace velmora::console
{

Disposition disposer(int largeurEcran, int marge)
{
    std::vector<std::size_t> gardees(NOMBRE_COLONNES);
    for (std::size_t k = 0; k < NOMBRE_COLONNES; ++k)
        gardees[k] = k;
    std::vector<int> largeurs;
    for (const auto& c : COLONNES)
        largeurs.push_back(c.largeur);
    const auto total = [&]
    {
        // Starts one gap short, since the loop counts a gap after the last column too.
        int t = marge - ECART;
        for (const auto k : gardees)
            t += largeurs[k] + ECART;
        return t;
    };
    int priorite = 0;
    for (const auto& c : COLONNES)
        priorite = std::max(priorite, c.priorite);
    // With no margin the whole table takes 147 columns. For a screen of 120, dropping HOST leaves
    // 131, LINK 123 and CORR. 113, which fits.
    for (; priorite > 0 && total() > largeurEcran; --priorite)
        std::erase_if(gardees, [&](std::size_t k) { return COLONNES[k].priorite == priorite; });
    // At the minimum track width, a table still too wide is left wider than the screen.
    largeurs[0] = std::max(LARGEUR_PISTE_MIN, largeurs[0] - std::max(total() - largeurEcran, 0));

    Disposition d;
    int x = marge;
    for (const auto k : gardees)
    {
        d.colonnes.push_back(k);
        d.x.push_back(x);
        d.largeurs.push_back(largeurs[k]);
        x += largeurs[k] + ECART;
    }
    return d;
}

std::string Disposition::ligne(const std::vector<std::string>& textes,
                               const std::string& marge) const
{
    std::string s = marge;
    for (std::size_t j = 0; j < colonnes.size(); ++j)
    {
        if (j > 0)
            s.append(ECART, ' ');
        // The texts and COLONNES are indexed by column number, largeurs by position among the
        // shown columns.
        s += caler(textes[colonnes[j]], largeurs[j], COLONNES[colonnes[j]].aDroite);
    }
    // No blanks after the last cell.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::vector<std::string> Disposition::titres() const
{
    std::vector<std::string> t;
    for (const auto& c : COLONNES)
        t.emplace_back(c.titre);
    return t;
}

} // namespace velmora::console
