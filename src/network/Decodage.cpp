#include "network/Decodage.h"

#include <cmath>
#include <limits>

namespace tolvren::reseau
{
namespace
{

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF, no raw zero byte.
bool utf8Valide(const unsigned char* o, std::size_t n)
{
    std::size_t i = 0;
    while (i < n)
    {
        const unsigned c = o[i];
        if (c == 0)
            return false;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        std::size_t suite = 0;
        std::uint32_t point = 0, minimum = 0;
        if ((c & 0xE0) == 0xC0)
        {
            suite = 1;
            point = c & 0x1F;
            minimum = 0x80;
        }
        else if ((c & 0xF0) == 0xE0)
        {
            suite = 2;
            point = c & 0x0F;
            minimum = 0x800;
        }
        else if ((c & 0xF8) == 0xF0)
        {
            suite = 3;
            point = c & 0x07;
            minimum = 0x10000;
        }
        else
            return false;
        if (n - i <= suite)
            return false;
        for (std::size_t k = 1; k <= suite; ++k)
        {
            const unsigned d = o[i + k];
            if ((d & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (d & 0x3F);
        }
        if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += suite + 1;
    }
    return true;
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
        case '+':
        case '-':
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
