#include "processor/EtatLisible.h"
#include "commun/Utf8Strict.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmora
{
namespace
{

// Position just after the first `fin` at or after i, or n when there is none.
std::size_t apres(const char* t, std::size_t n, std::size_t i, const char* fin)
{
    const std::size_t l = std::strlen(fin);
    for (; i + l <= n; ++i)
        if (std::memcmp(t + i, fin, l) == 0)
            return i + l;
    return n;
}

// Element nesting as the reader would build it, never under-counted: comments, CDATA,
// declarations and quoted attribute values are skipped; a closing tag never takes the count
// below zero (the reader ends the document there).
int profondeur(const char* t, std::size_t n)
{
    int courante = 0, maximum = 0;
    std::size_t i = 0;
    while (i < n)
    {
        if (t[i] != '<')
        {
            ++i;
            continue;
        }
        const auto reste = [&](const char* debut) {
            return n - i >= std::strlen(debut) &&
                   std::memcmp(t + i, debut, std::strlen(debut)) == 0;
        };
        if (reste("<!--"))
            i = apres(t, n, i + 4, "-->");
        else if (reste("<![CDATA["))
            i = apres(t, n, i + 9, "]]>");
        else if (reste("<!") || reste("<?"))
            i = apres(t, n, i + 2, ">");
        else if (reste("</"))
        {
            courante = std::max(0, courante - 1);
            i = apres(t, n, i + 2, ">");
        }
        else
        {
            maximum = std::max(maximum, ++courante);
            char guillemet = 0;
            for (++i; i < n; ++i)
            {
                if (guillemet != 0)
                {
                    if (t[i] == guillemet)
                        guillemet = 0;
                }
                else if (t[i] == '"' || t[i] == '\'')
                    guillemet = t[i];
                else if (t[i] == '>')
                {
                    if (t[i - 1] == '/')
                        --courante;
                    ++i;
                    break;
                }
            }
        }
    }
    return maximum;
}

// A processing instruction ("<?") anywhere after the first element opens, even where the text
// looks like the inside of a tag: the reader gives up on a malformed tag and goes on with the
// rest as content, where an instruction followed by text makes it loop forever.
bool instructionApresUnElement(const char* t, std::size_t n)
{
    std::size_t i = 0;
    while (i + 1 < n && !(t[i] == '<' && t[i + 1] != '?' && t[i + 1] != '!' && t[i + 1] != '/'))
        ++i;
    for (; i + 1 < n; ++i)
        if (t[i] == '<' && t[i + 1] == '?')
            return true;
    return false;
}

// A hexadecimal character reference ("&#x") that is not 1 to 8 hex digits then ';': the reader
// steps over the character that ends the digits whatever it is, the text's terminating zero
// included, and reads on past the text.
bool referenceHexMalFormee(const char* t, std::size_t n)
{
    for (std::size_t i = 0; i + 2 < n; ++i)
    {
        if (t[i] != '&' || t[i + 1] != '#' || (t[i + 2] != 'x' && t[i + 2] != 'X'))
            continue;
        std::size_t j = i + 3, chiffres = 0;
        while (j < n && std::isxdigit(static_cast<unsigned char>(t[j])) != 0)
            ++j, ++chiffres;
        if (chiffres == 0 || chiffres > 8 || j >= n || t[j] != ';')
            return true;
    }
    return false;
}

} // namespace

bool etatLisible(const void* donnees, int taille)
{
    if (donnees == nullptr || taille <= 8)
        return true;
    const auto* o = static_cast<const unsigned char*>(donnees);
    const auto annonce = static_cast<std::int32_t>(juce::ByteOrder::littleEndianInt(o + 4));
    if (annonce <= 0)
        return true;
    const auto n =
        std::min(static_cast<std::size_t>(annonce), static_cast<std::size_t>(taille) - 8);
    const auto* texte = reinterpret_cast<const char*>(o + 8);
    return velmora::utf8Strict(o + 8, n) && !instructionApresUnElement(texte, n) &&
           !referenceHexMalFormee(texte, n) && profondeur(texte, n) <= PROFONDEUR_ETAT_MAX;
}

} // namespace velmora
