#include "network/Decodage.h"

#include "commun/Utf8Strict.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tolvren::reseau
{
namespace
{

// Strict UTF-8 without a raw zero byte (a frame cut short arrives zero-padded).
bool utf8Valide(const unsigned char* o, std::size_t n)
{
    return std::memchr(o, 0, n) == nullptr && velmora::utf8Strict(o, n);
}

// One pass over the text outside string literals (both quote kinds the parser accepts):
// nesting depth and the digit runs that the parser accumulates in integers.
bool structureSure(const char* t, std::size_t n)
{
    enum class Partie
    {
        Entier,
        Fraction,
        Exposant
    };
    int profondeur = 0;
    int chiffres = 0;
    Partie partie = Partie::Entier;
    char guillemet = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const char c = t[i];
        if (guillemet != 0)
        {
            if (c == '\\')
                ++i;
            else if (c == guillemet)
                guillemet = 0;
            continue;
        }
        if (c >= '0' && c <= '9')
        {
            ++chiffres;
            if ((partie == Partie::Entier && chiffres > 18) ||
                (partie == Partie::Exposant && chiffres > 9))
                return false;
            continue;
        }
        switch (c)
        {
        case '.':
            partie = Partie::Fraction;
            chiffres = 0;
            break;
        case 'e':
        case 'E':
            partie = Partie::Exposant;
            chiffres = 0;
            break;
        case '-':
        {
            // The parser takes whatever follows a minus sign (after whitespace) as the first
            // digit of an integer, even a quote or a point, and then accumulates the digits
            // after it without bound: only a digit may follow.
            std::size_t j = i + 1;
            while (j < n && (t[j] == ' ' || (t[j] >= '\t' && t[j] <= '\r')))
                ++j;
            if (j == n || t[j] < '0' || t[j] > '9')
                return false;
            chiffres = 0;
            break;
        }
        case '+':
            chiffres = 0;
            break;
        case ' ':
        case '\t':
        case '\r':
        case '\n':
            // "- 5" is one number for the parser; whitespace after digits ends it.
            if (chiffres > 0)
            {
                partie = Partie::Entier;
                chiffres = 0;
            }
            break;
        default:
            partie = Partie::Entier;
            chiffres = 0;
            if (c == '"' || c == '\'')
                guillemet = c;
            else if (c == '[' || c == '{')
            {
                if (++profondeur > PROFONDEUR_MAX)
                    return false;
            }
            else if (c == ']' || c == '}')
                --profondeur;
            break;
        }
    }
    return true;
}

// The framework reads the exponent of a number held in a string into an int without checks.
bool exposantLong(const juce::String& texte)
{
    const char* t = texte.toRawUTF8();
    for (std::size_t i = 0; t[i] != 0; ++i)
    {
        if (t[i] != 'e' && t[i] != 'E')
            continue;
        std::size_t j = i + 1;
        if (t[j] == '+' || t[j] == '-')
            ++j;
        int chiffres = 0;
        while (t[j] >= '0' && t[j] <= '9')
        {
            ++j;
            if (++chiffres > 9)
                return true;
        }
    }
    return false;
}

} // namespace

juce::var lireMessage(const void* donnees, std::size_t taille)
{
    const auto* texte = static_cast<const char*>(donnees);
    if (donnees == nullptr || taille == 0 ||
        taille > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !utf8Valide(static_cast<const unsigned char*>(donnees), taille) ||
        !structureSure(texte, taille))
        return {};

    juce::var resultat;
    if (juce::JSON::parse(juce::String::fromUTF8(texte, static_cast<int>(taille)), resultat)
            .failed())
        return {};
    return resultat;
}

float enFlottant(const juce::var& valeur)
{
    if (valeur.isString() && exposantLong(valeur.toString()))
        return std::numeric_limits<float>::quiet_NaN();
    const auto d = static_cast<double>(valeur);
    constexpr double plusGrand = std::numeric_limits<float>::max();
    if (d > plusGrand)
        return std::numeric_limits<float>::infinity();
    if (d < -plusGrand)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d); // NaN stays NaN
}

} // namespace tolvren::reseau
