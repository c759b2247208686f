#include "Chemins.h"

#include "commun/Utf8Strict.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <climits>
#include <unistd.h>
#include <vector>

namespace velmora::cli
{
namespace
{
const std::string REMPLACEMENT = "\xEF\xBF\xBD"; // U+FFFD

// C0, DEL and C1.
bool controle(std::uint32_t point)
{
    return point < 0x20 || (point >= 0x7F && point <= 0x9F);
}

std::string rendre(const std::string& octets, bool sansControles)
{
    const auto* o = reinterpret_cast<const unsigned char*>(octets.data());
    const size_t n = octets.size();
    std::string texte;
    texte.reserve(n);
    for (size_t i = 0; i < n;)
    {
        std::uint32_t point = 0;
        const size_t k = sequenceUtf8(o, n, i, point);
        if (k == 0 || (sansControles && controle(point)))
        {
            texte += REMPLACEMENT;
            i += k == 0 ? 1 : k;
            continue;
        }
        texte.append(octets, i, k);
        i += k;
    }
    return texte;
}
} // namespace

std::string afficher(const std::string& octets)
{
    return rendre(octets, true);
}

std::string enUtf8(const std::string& octets)
{
    return rendre(octets, false);
}

bool estUtf8(const std::string& octets)
{
    return utf8Strict(reinterpret_cast<const unsigned char*>(octets.data()), octets.size());
}

std::string enHexadecimal(const std::string& octets)
{
    static constexpr char CHIFFRES[] = "0123456789abcdef";
    std::string h;
    h.reserve(2 * octets.size());
    for (const char c : octets)
    {
        const auto o = static_cast<unsigned char>(c);
        h += CHIFFRES[o >> 4];
        h += CHIFFRES[o & 0x0F];
    }
    return h;
}

std::string nomDe(const std::string& chemin)
{
    const auto barre = chemin.find_last_of('/');
    return barre == std::string::npos ? chemin : chemin.substr(barre + 1);
}

std::string dossierDe(const std::string& chemin)
{
    // "a/b/" is b, in a.
    const auto dernier = chemin.find_last_not_of('/');
    if (dernier == std::string::npos)
        return chemin.empty() ? "." : "/";
    const auto barre = chemin.find_last_of('/', dernier);
    if (barre == std::string::npos)
        return ".";
    const auto fin = chemin.find_last_not_of('/', barre);
    return fin == std::string::npos ? "/" : chemin.substr(0, fin + 1);
}

std::string joindre(const std::string& dossier, const std::string& nom)
{
    if (dossier.empty())
        return nom;
    return dossier.back() == '/' ? dossier + nom : dossier + "/" + nom;
}

std::string absolu(const std::string& chemin)
{
    if (!chemin.empty() && chemin.front() == '/')
        return chemin;
    std::string relatif = chemin;
    while (relatif.rfind("./", 0) == 0)
        relatif.erase(0, 2);
    std::vector<char> dossier(PATH_MAX);
    while (::getcwd(dossier.data(), dossier.size()) == nullptr)
    {
        if (errno != ERANGE)
            return chemin;
        dossier.resize(2 * dossier.size());
    }
    return joindre(dossier.data(), relatif);
}

std::string extensionDe(const std::string& nom)
{
    const auto point = nom.find_last_of('.');
    if (point == std::string::npos || point == 0)
        return {};
    std::string e = nom.substr(point + 1);
    for (auto& c : e)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return e;
}

std::string sansExtension(const std::string& nom)
{
    const auto point = nom.find_last_of('.');
    return point == std::string::npos || point == 0 ? nom : nom.substr(0, point);
}

std::string cleSansCasse(const std::string& nom)
{
    if (estUtf8(nom))
        return juce::String::fromUTF8(nom.data(), static_cast<int>(nom.size()))
            .toLowerCase()
            .toStdString();
    std::string cle = nom;
    for (auto& c : cle)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return cle;
}

} // namespace velmora::cli
