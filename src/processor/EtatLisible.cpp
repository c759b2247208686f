#include "processor/EtatLisible.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmora
{
namespace
{

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
bool utf8Strict(const unsigned char* o, std::size_t n)
{
    std::size_t i = 0;
    while (i < n)
    {
        const unsigned c = o[i];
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
    return utf8Strict(o + 8, n) && !instructionApresUnElement(texte, n) &&
           profondeur(texte, n) <= PROFONDEUR_ETAT_MAX;
}

} // namespace velmora
