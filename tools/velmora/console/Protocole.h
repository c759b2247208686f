#pragma once

#include "network/JsonStrict.h"

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

// What the plug-ins say on the link, read from the analyser's side. Plain C++.
namespace velmora::console
{

// What is kept of one instance, whoever sent it: longer texts are cut at a character boundary,
// parameters past the count are left out. Velmora sends 8 parameters, names of at most 40
// characters and a host description of a few dozen.
inline constexpr std::size_t TEXTE_MAX = 256;
inline constexpr std::size_t PARAMETRES_MAX = 32;

inline constexpr double INCONNU = std::numeric_limits<double>::quiet_NaN();

// One entry of a "parametres" list.
struct ParametreRecu
{
    std::string id, nom, texte;
    double valeur = INCONNU; // normalised 0..1
    double brut = INCONNU;   // in the parameter's units

    bool operator==(const ParametreRecu&) const = default;
};

// One payload from a plug-in. Fields a message lacks, or holds with another JSON type, stay
// empty or INCONNU.
struct MessageRecu
{
    enum class Sorte
    {
        Invalide, // not a strict JSON text within the link's bounds
        Bonjour,  // "bonjour" with a non-empty string "id"
        Parametres,
        Piste,
        Mesures,
        Autre // any other object or value, "regler" and "bienvenue" included
    };
    Sorte sorte = Sorte::Invalide;
    std::string id, plugin, version, piste, logiciel;
    std::vector<ParametreRecu> parametres;
    double entree = INCONNU, sortie = INCONNU, saturation = INCONNU, gainAuto = INCONNU;
};

// Working space kept by the caller from one payload to the next.
struct EspaceLecture
{
    tolvren::reseau::Membres message, element;
};

MessageRecu lireMessage(const char* charge, std::size_t taille, EspaceLecture& espace);

// A string token decoded, cut to at most `max` bytes at a character boundary; empty for a
// missing token or one that is not a string.
std::string texteDe(const tolvren::reseau::Jeton* jeton, std::size_t max = TEXTE_MAX);
// A number token as a double (infinite beyond the double range); INCONNU for anything else.
double nombreDe(const tolvren::reseau::Jeton* jeton);

} // namespace velmora::console
