#include "network/LecteurTrames.h"

#include <algorithm>

namespace tolvren::reseau
{
namespace
{

std::uint32_t lireLE(const unsigned char* o)
{
    return std::uint32_t(o[0]) | std::uint32_t(o[1]) << 8 | std::uint32_t(o[2]) << 16 |
           std::uint32_t(o[3]) << 24;
}

} // namespace

LecteurTrames::Etat LecteurTrames::ajouter(const char* octets, std::size_t taille,
                                           std::size_t& pris)
{
    pris = 0;
    while (!rompu && pris < taille)
    {
        if (dansEnTete < TAILLE_EN_TETE)
        {
            const auto n = std::min(TAILLE_EN_TETE - dansEnTete, taille - pris);
            std::copy_n(octets + pris, n, enTete + dansEnTete);
            dansEnTete += n;
            pris += n;
            if (dansEnTete < TAILLE_EN_TETE)
                return Etat::Attente;

            const auto longueur = lireLE(enTete + 4);
            if (lireLE(enTete) != MAGIE || longueur > CHARGE_MAX)
            {
                rompu = true;
                break;
            }
            charge.clear();
            charge.reserve(longueur);
            attendu = longueur;
        }

        const auto n = std::min(attendu, taille - pris);
        charge.append(octets + pris, n);
        attendu -= n;
        pris += n;
        if (attendu == 0)
        {
            dansEnTete = 0;
            if (!charge.empty())
                return Etat::Trame;
        }
    }
    return rompu ? Etat::Rompu : Etat::Attente;
}

} // namespace tolvren::reseau
