#include "network/JsonStrict.h"

#include "commun/Utf8Strict.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tolvren::reseau
{
namespace
{

bool espace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool chiffre(char c) noexcept
{
    return c >= '0' && c <= '9';
}

int hexa(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hexadecimal digits at p (the caller checked that they are there).
int quatreHexa(const char* p) noexcept
{
    int v = 0;
    for (int i = 0; i < 4; ++i)
    {
        const int h = hexa(p[i]);
        if (h < 0)
            return -1;
        v = v * 16 + h;
    }
    return v;
}

// The scanner over one text. Positions only move forward; every loop consumes bytes.
class Lecture
{
public:
    Lecture(const char* t, std::size_t n) : p(t), fin(t + n) {}

    bool toutLire(Membres* membres) noexcept;

private:
    void sauterEspaces() noexcept
    {
        while (p < fin && espace(*p))
            ++p;
    }
    bool chaine() noexcept;
    bool nombre() noexcept;
    bool litteral(std::string_view mot) noexcept;

    const char* p;
    const char* fin;
};

bool Lecture::chaine() noexcept
{
    ++p; // opening quote
    while (p < fin)
    {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"')
        {
            ++p;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c != '\\')
        {
            ++p; // multi-byte sequences were checked over the whole text beforehand
            continue;
        }
        if (fin - p < 2)
            return false;
        const char e = p[1];
        if (e == 'u')
        {
            if (fin - p < 6)
                return false;
            const int u = quatreHexa(p + 2);
            if (u < 0 || (u >= 0xDC00 && u <= 0xDFFF))
                return false;
            p += 6;
            if (u >= 0xD800 && u <= 0xDBFF)
            {
                // A high surrogate must be followed by its low half.
                if (fin - p < 6 || p[0] != '\\' || p[1] != 'u')
                    return false;
                const int bas = quatreHexa(p + 2);
                if (bas < 0xDC00 || bas > 0xDFFF)
                    return false;
                p += 6;
            }
            continue;
        }
        if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' &&
            e != 't')
            return false;
        p += 2;
    }
    return false;
}

bool Lecture::nombre() noexcept
{
    if (*p == '-')
        ++p;
    if (p == fin || !chiffre(*p))
        return false;
    if (*p == '0')
        ++p;
    else
        while (p < fin && chiffre(*p))
            ++p;
    if (p < fin && *p == '.')
    {
        ++p;
        if (p == fin || !chiffre(*p))
            return false;
        while (p < fin && chiffre(*p))
            ++p;
    }
    if (p < fin && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (p < fin && (*p == '+' || *p == '-'))
            ++p;
        if (p == fin || !chiffre(*p))
            return false;
        while (p < fin && chiffre(*p))
            ++p;
    }
    return true;
}

bool Lecture::litteral(std::string_view mot) noexcept
{
    if (static_cast<std::size_t>(fin - p) < mot.size() || std::string_view(p, mot.size()) != mot)
        return false;
    p += mot.size();
    return true;
}

bool Lecture::toutLire(Membres* membres) noexcept
{
    // The open containers, innermost last, with the count of what each holds so far.
    std::array<char, PROFONDEUR_MAX> pile{};
    std::array<std::size_t, PROFONDEUR_MAX> contenus{};
    int profondeur = 0;
    std::size_t valeurs = 0;
    // A top-level member whose value is being read: its name, and where its value starts.
    std::string_view nom;
    const char* debutValeur = nullptr;
    Genre genreValeur = Genre::Nul;

    sauterEspaces();
    for (;;)
    {
        // A value.
        if (p == fin || ++valeurs > VALEURS_MAX)
            return false;
        if (profondeur == 1 && pile[0] == '{')
            debutValeur = p;
        const char c = *p;
        bool ouvert = false;
        if (c == '{' || c == '[')
        {
            if (profondeur == PROFONDEUR_MAX)
                return false;
            genreValeur = c == '{' ? Genre::Objet : Genre::Tableau;
            if (profondeur == 0 && membres != nullptr)
                membres->estObjet = c == '{';
            pile[static_cast<std::size_t>(profondeur)] = c;
            contenus[static_cast<std::size_t>(profondeur)] = 0;
            ++profondeur;
            ++p;
            sauterEspaces();
            const char fermante = c == '{' ? '}' : ']';
            if (p < fin && *p == fermante)
            {
                ++p;
                --profondeur;
            }
            else
                ouvert = true;
        }
        else if (c == '"')
        {
            genreValeur = Genre::Chaine;
            if (!chaine())
                return false;
        }
        else if (c == '-' || chiffre(c))
        {
            genreValeur = Genre::Nombre;
            if (!nombre())
                return false;
        }
        else if (c == 't' || c == 'f' || c == 'n')
        {
            genreValeur = c == 't' ? Genre::Vrai : c == 'f' ? Genre::Faux : Genre::Nul;
            if (!litteral(c == 't' ? "true" : c == 'f' ? "false" : "null"))
                return false;
        }
        else
            return false;

        // What may follow: a member's name inside a newly opened object, or, after a whole
        // value, a comma or the end of the containers it closes.
        bool suivant = false;
        while (!suivant)
        {
            if (!ouvert)
            {
                if (profondeur == 1 && pile[0] == '{' && debutValeur != nullptr &&
                    membres != nullptr && membres->nombre < membres->liste.size())
                {
                    membres->liste[membres->nombre++] = {
                        nom,
                        {genreValeur,
                         std::string_view(debutValeur, static_cast<std::size_t>(p - debutValeur))}};
                    debutValeur = nullptr;
                }
                sauterEspaces();
                if (profondeur == 0)
                    return p == fin;
                const auto niveau = static_cast<std::size_t>(profondeur - 1);
                const char fermante = pile[niveau] == '{' ? '}' : ']';
                if (p == fin)
                    return false;
                if (*p == fermante)
                {
                    ++p;
                    --profondeur;
                    if (profondeur == 1 && pile[0] == '{')
                        genreValeur = fermante == '}' ? Genre::Objet : Genre::Tableau;
                    continue;
                }
                if (*p != ',')
                    return false;
                ++p;
                sauterEspaces();
            }
            ouvert = false;
            const auto niveau = static_cast<std::size_t>(profondeur - 1);
            if (++contenus[niveau] > MEMBRES_MAX)
                return false;
            if (pile[niveau] == '{')
            {
                if (p == fin || *p != '"')
                    return false;
                const char* debutNom = p;
                if (!chaine())
                    return false;
                if (profondeur == 1)
                    nom = std::string_view(debutNom, static_cast<std::size_t>(p - debutNom));
                sauterEspaces();
                if (p == fin || *p != ':')
                    return false;
                ++p;
                sauterEspaces();
            }
            suivant = true;
        }
    }
}

// Appends the UTF-8 form of a code point; false when it does not fit.
bool ajouterPoint(std::uint32_t u, char* d, std::size_t capacite, std::size_t& n) noexcept
{
    char o[4];
    std::size_t k = 0;
    if (u < 0x80)
        o[k++] = static_cast<char>(u);
    else if (u < 0x800)
    {
        o[k++] = static_cast<char>(0xC0 | (u >> 6));
        o[k++] = static_cast<char>(0x80 | (u & 0x3F));
    }
    else if (u < 0x10000)
    {
        o[k++] = static_cast<char>(0xE0 | (u >> 12));
        o[k++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        o[k++] = static_cast<char>(0x80 | (u & 0x3F));
    }
    else
    {
        o[k++] = static_cast<char>(0xF0 | (u >> 18));
        o[k++] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        o[k++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        o[k++] = static_cast<char>(0x80 | (u & 0x3F));
    }
    if (capacite - n < k)
        return false;
    std::copy_n(o, k, d + n);
    n += k;
    return true;
}

// Decimal digits with their position: the value is 0.d1d2d3... × 10^exposant10.
struct Decimal
{
    static constexpr std::size_t CHIFFRES_GARDES = 40; // past double precision, for rounding
    static constexpr long EXPOSANT_BORNE = 100000;     // far past the double range
    char chiffres[CHIFFRES_GARDES]{};
    std::size_t nombre = 0;
    long exposant10 = 0;
    bool negatif = false;
};

// Reads [-+]?digits[.digits][(e|E)[-+]?digits] at the start of t, as far as it goes; returns
// the bytes taken (0 when no digit starts it).
std::size_t lireDecimal(std::string_view t, Decimal& d, bool signePlus) noexcept
{
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || (signePlus && t[i] == '+')))
        d.negatif = t[i++] == '-';
    bool vu = false;
    long positionPoint = 0; // digits before the point, leading zeros excluded
    bool avantPoint = true;
    for (; i < t.size(); ++i)
    {
        const char c = t[i];
        if (c == '.' && avantPoint)
        {
            avantPoint = false;
            continue;
        }
        if (!chiffre(c))
            break;
        vu = true;
        if (c == '0' && d.nombre == 0)
        {
            if (!avantPoint)
                --positionPoint;
            continue;
        }
        if (avantPoint && positionPoint < Decimal::EXPOSANT_BORNE)
            ++positionPoint;
        if (d.nombre < Decimal::CHIFFRES_GARDES)
            d.chiffres[d.nombre++] = c;
        else if (c != '0' && d.chiffres[Decimal::CHIFFRES_GARDES - 1] == '0')
            d.chiffres[Decimal::CHIFFRES_GARDES - 1] = '1'; // keeps "above half" when rounding
    }
    if (!vu)
        return 0;
    positionPoint = std::max(positionPoint, -Decimal::EXPOSANT_BORNE);
    long exposant = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E'))
    {
        std::size_t j = i + 1;
        bool negatif = false;
        if (j < t.size() && (t[j] == '+' || t[j] == '-'))
            negatif = t[j++] == '-';
        if (j < t.size() && chiffre(t[j]))
        {
            for (; j < t.size() && chiffre(t[j]); ++j)
                exposant = std::min(exposant * 10 + (t[j] - '0'), Decimal::EXPOSANT_BORNE);
            if (negatif)
                exposant = -exposant;
            i = j;
        }
    }
    d.exposant10 = positionPoint + exposant;
    return i;
}

double enDouble(const Decimal& d) noexcept
{
    const double signe = d.negatif ? -1.0 : 1.0;
    if (d.nombre == 0)
        return 0.0 * signe;
    constexpr long HORS_PLAGE = 400; // 10^400 overflows a double, 10^-400 is below its range
    if (d.exposant10 > HORS_PLAGE)
        return signe * std::numeric_limits<double>::infinity();
    if (d.exposant10 < -HORS_PLAGE)
        return 0.0 * signe;
    // "0.<digits>e<exposant10>", then the standard library's correctly rounded conversion.
    char texte[Decimal::CHIFFRES_GARDES + 16];
    std::size_t n = 0;
    texte[n++] = '0';
    texte[n++] = '.';
    for (std::size_t k = 0; k < d.nombre; ++k)
        texte[n++] = d.chiffres[k];
    texte[n++] = 'e';
    const auto r = std::to_chars(texte + n, texte + sizeof texte, d.exposant10);
    double v = 0.0;
    const auto lu = std::from_chars(texte, r.ptr, v);
    if (lu.ec == std::errc::result_out_of_range)
        v = d.exposant10 > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return signe * v;
}

} // namespace

const Jeton* Membres::chercher(std::string_view n) const noexcept
{
    for (std::size_t k = nombre; k-- > 0;)
        if (chaineVaut(liste[k].nom, n))
            return &liste[k].valeur;
    return nullptr;
}

bool lireJson(const char* texte, std::size_t taille, Membres* membres) noexcept
{
    if (membres != nullptr)
        membres->vider();
    if (texte == nullptr ||
        !velmora::utf8Strict(reinterpret_cast<const unsigned char*>(texte), taille))
        return false;
    Lecture lecture(texte, taille);
    const bool lu = lecture.toutLire(membres);
    if (!lu && membres != nullptr)
        membres->vider();
    return lu;
}

std::size_t decoderChaine(std::string_view jeton, char* d, std::size_t capacite) noexcept
{
    std::size_t n = 0;
    const auto trop = capacite + 1;
    if (jeton.size() < 2)
        return 0;
    for (std::size_t i = 1; i + 1 < jeton.size();)
    {
        const char c = jeton[i];
        if (c != '\\')
        {
            if (n == capacite)
                return trop;
            d[n++] = c;
            ++i;
            continue;
        }
        const char e = jeton[i + 1];
        if (e == 'u')
        {
            auto u = static_cast<std::uint32_t>(quatreHexa(jeton.data() + i + 2));
            i += 6;
            if (u >= 0xD800 && u <= 0xDBFF)
            {
                const auto bas = static_cast<std::uint32_t>(quatreHexa(jeton.data() + i + 2));
                u = 0x10000 + ((u - 0xD800) << 10) + (bas - 0xDC00);
                i += 6;
            }
            if (!ajouterPoint(u, d, capacite, n))
                return trop;
            continue;
        }
        const char simple = e == 'b'   ? '\b'
                            : e == 'f' ? '\f'
                            : e == 'n' ? '\n'
                            : e == 'r' ? '\r'
                            : e == 't' ? '\t'
                                       : e; // '"', '\\' and '/' stand for themselves
        if (n == capacite)
            return trop;
        d[n++] = simple;
        i += 2;
    }
    return n;
}

bool chaineVaut(std::string_view jeton, std::string_view texte) noexcept
{
    // Names the protocol compares are short; a longer token cannot decode to them.
    constexpr std::size_t CAPACITE = 256;
    if (texte.size() > CAPACITE)
        return false;
    char decode[CAPACITE];
    const auto n = decoderChaine(jeton, decode, CAPACITE);
    return n == texte.size() && std::string_view(decode, n) == texte;
}

double nombreJson(std::string_view jeton) noexcept
{
    Decimal d;
    lireDecimal(jeton, d, false);
    return enDouble(d);
}

double nombreDansTexte(std::string_view t) noexcept
{
    std::size_t i = 0;
    while (i < t.size() && (espace(t[i]) || t[i] == '\v' || t[i] == '\f'))
        ++i;
    t.remove_prefix(i);
    bool negatif = false;
    std::string_view reste = t;
    if (!reste.empty() && (reste[0] == '-' || reste[0] == '+'))
    {
        negatif = reste[0] == '-';
        reste.remove_prefix(1);
    }
    const auto commence = [&](const char* mot)
    {
        if (reste.size() < 3)
            return false;
        for (std::size_t k = 0; k < 3; ++k)
            if ((reste[k] | 0x20) != mot[k])
                return false;
        return true;
    };
    if (commence("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (commence("inf"))
        return negatif ? -std::numeric_limits<double>::infinity()
                       : std::numeric_limits<double>::infinity();
    Decimal d;
    if (lireDecimal(t, d, true) == 0)
        return 0.0;
    return enDouble(d);
}

} // namespace tolvren::reseau
