#include "network/LecteurTrames.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The link's frame reader on any byte stream, cut into pieces of sizes taken from the input:
// it must find exactly the frames a plain reading of the whole stream finds, never hold a
// payload above the bound, and stop for good at the first broken header.

namespace
{

using tolvren::reseau::CHARGE_MAX;
using tolvren::reseau::LecteurTrames;
using tolvren::reseau::MAGIE;
using tolvren::reseau::TAILLE_EN_TETE;

struct Lecture
{
    std::vector<std::string> trames;
    bool rompu = false;
};

std::uint32_t lireLE(const std::uint8_t* o)
{
    return std::uint32_t(o[0]) | std::uint32_t(o[1]) << 8 | std::uint32_t(o[2]) << 16 |
           std::uint32_t(o[3]) << 24;
}

Lecture reference(const std::uint8_t* o, std::size_t n)
{
    Lecture r;
    std::size_t i = 0;
    while (n - i >= TAILLE_EN_TETE)
    {
        const auto longueur = lireLE(o + i + 4);
        if (lireLE(o + i) != MAGIE || longueur > CHARGE_MAX)
        {
            r.rompu = true;
            break;
        }
        if (n - i - TAILLE_EN_TETE < longueur)
            break;
        if (longueur > 0)
            r.trames.emplace_back(reinterpret_cast<const char*>(o + i + TAILLE_EN_TETE), longueur);
        i += TAILLE_EN_TETE + longueur;
    }
    return r;
}

void echec(const char* raison)
{
    std::fprintf(stderr, "\n*** invariant broken: %s\n", raison);
    std::abort();
}

} // namespace

// libFuzzer's entry point, called by its driver.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille)
{
    if (taille == 0)
        return 0;
    const unsigned pas = 1u + octets[0] % 64u; // piece sizes cycle through 1..pas
    const auto* flux = reinterpret_cast<const char*>(octets + 1);
    const std::size_t n = taille - 1;

    LecteurTrames l;
    Lecture lue;
    std::size_t position = 0;
    unsigned k = 0;
    while (position < n && !lue.rompu)
    {
        const std::size_t morceau = std::min<std::size_t>(n - position, 1 + k++ % pas);
        std::size_t fait = 0;
        while (fait < morceau)
        {
            std::size_t pris = 0;
            const auto e = l.ajouter(flux + position + fait, morceau - fait, pris);
            if (pris > morceau - fait)
                echec("took more bytes than given");
            fait += pris;
            if (l.charge.capacity() > CHARGE_MAX + 64)
                echec("holds more than the bound");
            if (e == LecteurTrames::Etat::Trame)
            {
                if (l.charge.empty())
                    echec("an empty frame was delivered");
                lue.trames.push_back(std::move(l.charge));
            }
            else if (e == LecteurTrames::Etat::Rompu)
            {
                lue.rompu = true;
                break;
            }
            else
            {
                if (fait != morceau)
                    echec("waits with bytes left");
                break;
            }
        }
        position += morceau;
    }

    const auto attendu = reference(octets + 1, n);
    if (lue.trames != attendu.trames || lue.rompu != attendu.rompu)
        echec("the pieces changed what was read");
    return 0;
}
