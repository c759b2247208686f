#include "Largeur.h"

#include "commun/Utf8Strict.h"

#include <algorithm>
#include <cwchar>

namespace velmora::console
{
namespace
{

constexpr std::string_view POINTS = "\xE2\x80\xA6"; // U+2026, one column

// The columns of the character at i, and its length in bytes (1 for a byte that starts no
// valid sequence).
int colonnesEn(std::string_view t, std::size_t i, std::size_t& longueur)
{
    std::uint32_t point = 0;
    longueur = sequenceUtf8(reinterpret_cast<const unsigned char*>(t.data()), t.size(), i, point);
    if (longueur == 0)
    {
        longueur = 1;
        return 1;
    }
    const int l = ::wcwidth(static_cast<wchar_t>(point));
    return l < 0 ? 1 : l;
}

} // namespace

int largeur(std::string_view t)
{
    int l = 0;
    for (std::size_t i = 0, n = 0; i < t.size(); i += n)
        l += colonnesEn(t, i, n);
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
    for (std::size_t i = 0, n = 0; i < t.size(); i += n)
    {
        const int c = colonnesEn(t, i, n);
        if (l + c > max - 1)
            break;
        s.append(t.substr(i, n));
        l += c;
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
