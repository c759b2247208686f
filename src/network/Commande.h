#pragma once

#include "network/JsonStrict.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace tolvren::reseau
{

// Longest parameter identifier a command can name; ours have at most 9 bytes.
inline constexpr std::size_t IDENTIFIANT_MAX = 64;

// What one payload from the peer asks, read on the link's own thread with nothing allocated:
// only the fields the protocol uses are taken out of the text. Plain C++.
struct Commande
{
    enum class Sorte
    {
        Invalide,  // not a strict JSON text within the bounds: changes nothing
        Regler,    // "type" is "regler"
        Bienvenue, // "type" is "bienvenue": ignored
        Autre      // any other type, or a value that is not an object
    };
    Sorte sorte = Sorte::Invalide;
    // For Regler: the "parametre" string, decoded; empty when it is missing, not a string or
    // longer than IDENTIFIANT_MAX (then it names no parameter).
    std::array<char, IDENTIFIANT_MAX> parametre{};
    std::size_t longueurParametre = 0;
    bool brut = false; // the object has "brut", which then wins over "valeur"
    // "brut" or "valeur" as a number: numbers as they stand (infinities beyond the float range),
    // strings read as numbers, true 1, anything else 0, a missing "valeur" 0. NaN is refused
    // by whoever applies it.
    float valeur = 0.0f;

    std::string_view identifiant() const noexcept { return {parametre.data(), longueurParametre}; }
};

// `membres` is working space, kept by the caller so that nothing is allocated per payload.
Commande lireCommande(const char* charge, std::size_t taille, Membres& membres) noexcept;

// A value received for a parameter, as the float the parameter is set from.
float valeurRecue(const Jeton* jeton) noexcept;

} // namespace tolvren::reseau
