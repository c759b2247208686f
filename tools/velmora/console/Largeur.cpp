#include "Largeur.h"

#include <algorithm>
#include <cwchar>

namespace velmora::console
{
namespace
{

constexpr char32_t REMPLACEMENT = 0xFFFD;
constexpr std::string_view POINTS = "\xE2\x80\xA6"; // U+2026, one column

// The character at i and its length in bytes; REMPLACEMENT for a byte that starts no valid
// sequence (then one byte long).
char32_t lire(std::string_view t, std::size_t i, std::size_t& longueur)
{
    const auto c = static_cast<unsigned char>(t[i]);
    longueur = 1;
    if (c < 0x80)
        return c;
    std::size_t suite = 0;
    char32_t point = 0, minimum = 0;
    if ((c & 0xE0) == 0xC0)
    {
        suite = 1;
        point = c & 0x1Fu;
        minimum = 0x80;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        suite = 2;
        point = c & 0x0Fu;
        minimum = 0x800;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        suite = 3;
        point = c & 0x07u;
        minimum = 0x10000;
    }
    else
        return REMPLACEMENT;
    if (t.size() - i <= suite)
        return REMPLACEMENT;
    for (std::size_t k = 1; k <= suite; ++k)
    {
        const auto o = static_cast<unsigned char>(t[i + k]);
        if ((o & 0xC0) != 0x80)
            return REMPLACEMENT;
        point = (point << 6) | (o & 0x3Fu);
    }
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return REMPLACEMENT;
    longueur = suite + 1;
    return point;
}

bool controle(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

int colonnes(char32_t c)
{
    const int l = ::wcwidth(static_cast<wchar_t>(c));
    return l < 0 ? 1 : l;
}

void ajouter(std::string& s, char32_t c)
{
    if (c < 0x80)
        s.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        s.push_back(static_cast<char>(0xC0 | (c >> 6)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        s.push_back(static_cast<char>(0xE0 | (c >> 12)));
        s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        s.push_back(static_cast<char>(0xF0 | (c >> 18)));
        s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

std::string affichable(std::string_view t)
{
    std::string s;
    s.reserve(t.size());
    for (std::size_t i = 0; i < t.size();)
    {
        std::size_t n = 0;
        const auto c = lire(t, i, n);
        if (controle(c) || c == REMPLACEMENT)
            ajouter(s, REMPLACEMENT);
        else
            s.append(t.substr(i, n));
        i += n;
    }
    return s;
}

int largeur(std::string_view t)
{
    int l = 0;
    for (std::size_t i = 0; i < t.size();)
    {
        std::size_t n = 0;
        l += colonnes(lire(t, i, n));
        i += n;
    }
    return l;
}

std::string ajuster(std::string_view t, int max)
{
    if (largeur(t) <= max)
        return std::string(t);
    if (max <= 0)
        return {};
    // Room for the ellipsis, one column.
    std::string s;
    int l = 0;
    for (std::size_t i = 0; i < t.size();)
    {
        std::size_t n = 0;
        const int c = colonnes(lire(t, i, n));
        if (l + c > max - 1)
            break;
        s.append(t.substr(i, n));
        l += c;
        i += n;
    }
    return s.append(POINTS);
}

std::string caler(std::string_view t, int max, bool aDroite)
{
    auto s = ajuster(t, max);
    const std::string blancs(static_cast<std::size_t>(std::max(max - largeur(s), 0)), ' ');
    return aDroite ? blancs + s : s + blancs;
}

} // namespace velmora::console
