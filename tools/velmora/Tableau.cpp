/*
 * Works in two passes over the rows: the first finds the column widths, the second writes each row
 * padded to them. Widths count code points, so a double-width or combining character shifts what
 * follows it on its line.
 */
#include "Tableau.h"

#include <algorithm>

namespace velmora::cli
{
namespace
{
constexpr size_t ECART = 2;

// Characters, not bytes: a continuation byte starts none.
size_t largeur(const std::string& texte)
{
    return static_cast<size_t>(
        std::count_if(texte.begin(), texte.end(),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
} // namespace

std::string aligner(const std::vector<LigneDeTableau>& lignes, const std::string& retrait)
{
    size_t colonnes = 0;
    for (const auto& l : lignes)
        colonnes = std::max(colonnes, l.size());
    std::vector<size_t> largeurs(colonnes, 0);
    for (const auto& l : lignes)
        for (size_t i = 0; i < l.size(); ++i)
            if (i + 1 < l.size() || l.size() == colonnes)
                largeurs[i] = std::max(largeurs[i], largeur(l[i]));

    std::string texte;
    for (const auto& l : lignes)
    {
        std::string ligne = retrait;
        for (size_t i = 0; i < l.size(); ++i)
        {
            ligne += l[i];
            // The unsigned subtraction cannot wrap: a cell followed by another in its row was
            // counted in largeurs above.
            if (i + 1 < l.size())
                ligne.append(largeurs[i] + ECART - largeur(l[i]), ' ');
        }
        ligne.erase(ligne.find_last_not_of(' ') + 1);
        texte += ligne + "\n";
    }
    return texte;
}

} // namespace velmora::cli
