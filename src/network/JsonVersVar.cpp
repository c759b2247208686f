#include "network/JsonVersVar.h"

#include "network/JsonStrict.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace tolvren::reseau
{
namespace
{

bool espace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads the value at p of a text lireJson accepted; depth is bounded by it.
class Construction
{
public:
    Construction(const char* t, std::size_t n) : p(t), fin(t + n) {}

    juce::var valeur()
    {
        sauter();
        const char c = *p;
        if (c == '{')
            return objet();
        if (c == '[')
            return tableau();
        if (c == '"')
            return juce::var(chaine());
        if (c == 't' || c == 'f' || c == 'n')
        {
            p += c == 'f' ? 5 : 4;
            return c == 'n' ? juce::var() : juce::var(c == 't');
        }
        return nombre();
    }

private:
    void sauter()
    {
        while (p < fin && espace(*p))
            ++p;
    }

    // The string token starting at p, decoded.
    juce::String chaine()
    {
        const char* debut = p++;
        while (*p != '"')
            p += *p == '\\' ? 2 : 1;
        ++p;
        const std::string_view jeton(debut, static_cast<std::size_t>(p - debut));
        tampon.resize(jeton.size()); // decoding never lengthens a string
        const auto n = decoderChaine(jeton, tampon.data(), tampon.size());
        return juce::String::fromUTF8(tampon.data(), static_cast<int>(n));
    }

    juce::var nombre()
    {
        const char* debut = p;
        bool entier = true;
        while (p < fin && (*p == '-' || *p == '+' || *p == '.' || *p == 'e' || *p == 'E' ||
                           (*p >= '0' && *p <= '9')))
        {
            entier = entier && *p != '.' && *p != 'e' && *p != 'E';
            ++p;
        }
        const std::string_view jeton(debut, static_cast<std::size_t>(p - debut));
        if (entier)
        {
            // Whole numbers stay whole, as the framework's reader keeps them.
            std::int64_t v = 0;
            const auto r = std::from_chars(jeton.data(), jeton.data() + jeton.size(), v);
            if (r.ec == std::errc() && r.ptr == jeton.data() + jeton.size())
            {
                if (v >= INT32_MIN && v <= INT32_MAX)
                    return juce::var(static_cast<int>(v));
                return juce::var(static_cast<juce::int64>(v));
            }
        }
        return juce::var(nombreJson(jeton));
    }

    juce::var objet()
    {
        auto* o = new juce::DynamicObject();
        juce::var resultat(o);
        ++p;
        sauter();
        while (*p != '}')
        {
            const auto nom = chaine();
            sauter();
            ++p; // ':'
            auto v = valeur();
            // A framework object cannot hold an empty name; nothing the protocol reads has one.
            if (nom.isNotEmpty())
                o->setProperty(juce::Identifier(nom), std::move(v));
            sauter();
            if (*p == ',')
            {
                ++p;
                sauter();
            }
        }
        ++p;
        return resultat;
    }

    juce::var tableau()
    {
        juce::Array<juce::var> elements;
        ++p;
        sauter();
        while (*p != ']')
        {
            elements.add(valeur());
            sauter();
            if (*p == ',')
                ++p;
        }
        ++p;
        return juce::var(elements);
    }

    const char* p;
    const char* fin;
    std::vector<char> tampon;
};

} // namespace

juce::var versVar(const char* texte, std::size_t taille)
{
    if (!lireJson(texte, taille))
        return {};
    return Construction(texte, taille).valeur();
}

} // namespace tolvren::reseau
