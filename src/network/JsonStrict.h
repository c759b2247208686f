#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tolvren::reseau
{

// Bounds on a JSON text read from the link, whoever sent it. The protocol's messages nest 3
// deep and hold at most a few dozen values; the bounds leave room for a peer that adds fields,
// and keep any later reading of an accepted text linear and small.
inline constexpr int PROFONDEUR_MAX = 64;         // nested arrays and objects
inline constexpr std::size_t MEMBRES_MAX = 256;   // members of one object, elements of one array
inline constexpr std::size_t VALEURS_MAX = 16384; // values in the whole text

enum class Genre
{
    Objet,
    Tableau,
    Chaine,
    Nombre,
    Vrai,
    Faux,
    Nul
};

// One value of an accepted text, as it stands in it: for a string, with its quotes and escapes.
struct Jeton
{
    Genre genre = Genre::Nul;
    std::string_view texte;
};

// The top-level object's members of an accepted text, in the order they appear (a name that
// appears twice appears twice; readers take the last, as the framework's objects do).
struct Membres
{
    struct Entree
    {
        std::string_view nom; // with its quotes and escapes
        Jeton valeur;
    };
    std::array<Entree, MEMBRES_MAX> liste{};
    std::size_t nombre = 0;
    bool estObjet = false;

    void vider() noexcept
    {
        nombre = 0;
        estObjet = false;
    }

    // The last member with this name (compared after decoding), or null.
    const Jeton* chercher(std::string_view nom) const noexcept;
};

// True when the bytes are exactly one JSON value as RFC 8259 defines it, in strict UTF-8,
// within the bounds above: nothing before or after it but whitespace, strings in double quotes
// with only the standard escapes (paired surrogates), numbers without leading zeros or a
// detached sign. When `membres` is given and the value is an object, its members are listed
// there. Reads the bytes once, without recursion and without allocating.
bool lireJson(const char* texte, std::size_t taille, Membres* membres = nullptr) noexcept;

// A string token of an accepted text, decoded into `destination` (at most `capacite` bytes).
// Returns the decoded length, or capacite + 1 when it does not fit.
std::size_t decoderChaine(std::string_view jeton, char* destination, std::size_t capacite) noexcept;

// True when the string token decodes to exactly `texte`.
bool chaineVaut(std::string_view jeton, std::string_view texte) noexcept;

// A number token of an accepted text as a double, correctly rounded for any length; beyond the
// double range it gives an infinity of its sign, below it a zero of its sign.
double nombreJson(std::string_view jeton) noexcept;

// A number written inside a string, read as the framework reads text as a number: leading
// whitespace, a sign, "nan" or "inf" in any case, else the longest decimal number at the start
// (0 when there is none). Used for a value that a peer sent as a string.
double nombreDansTexte(std::string_view texte) noexcept;

} // namespace tolvren::reseau
