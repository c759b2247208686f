/*
 * Builds a JSON object member by member in contenu, which starts as an open brace. Each adder
 * calls nommer for the separator and the name, then appends its value; objet closes a copy.
 */
#include "LigneJson.h"

#include <charconv>
#include <cmath>

namespace velmora::console
{

std::string chaineJson(std::string_view t)
{
    static constexpr char HEXA[] = "0123456789abcdef";
    std::string s = "\"";
    for (const char c : t)
    {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // escaped as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            s.push_back('\\');
            s.push_back(c);
        }
        else if (u < 0x20)
        {
            s += "\\u00";
            s.push_back(HEXA[u >> 4]);
            s.push_back(HEXA[u & 0xF]);
        }
        else
            s.push_back(c);
    }
    s.push_back('"');
    return s;
}

std::string nombreJson(double v)
{
    if (!std::isfinite(v))
        return "null";
    char tampon[32];
    // to_chars ignores the locale, so the decimal mark is a point; the shortest form of a double
    // fits in 32 characters.
    const auto r = std::to_chars(tampon, tampon + sizeof tampon, v);
    return std::string(tampon, r.ptr);
}

void LigneJson::nommer(std::string_view nom)
{
    if (contenu.size() > 1)
        contenu += ", ";
    contenu += chaineJson(nom);
    contenu += ": ";
}

LigneJson& LigneJson::texte(std::string_view nom, std::string_view valeur)
{
    nommer(nom);
    contenu += chaineJson(valeur);
    return *this;
}

LigneJson& LigneJson::nombre(std::string_view nom, double valeur)
{
    nommer(nom);
    contenu += nombreJson(valeur);
    return *this;
}

LigneJson& LigneJson::json(std::string_view nom, std::string_view valeur)
{
    nommer(nom);
    contenu += valeur;
    return *this;
}

} // namespace velmora::console
