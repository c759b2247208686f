/*
 * Turns a tree of juce::var into JSON text by recursion, appending to a single string. enJson
 * starts at indent zero, ecrire chooses the form from the value's type, and ecrireSuite lays out
 * arrays and objects alike, calling back for each element. Apart from that, nommer stores file
 * names in an object, since their bytes may not be valid UTF-8.
 */
#include "Json.h"

#include "Chemins.h"

namespace velmora::cli
{
namespace
{
constexpr int RETRAIT = 2;

void ecrireTexte(std::string& j, const juce::String& texte)
{
    static constexpr char CHIFFRES[] = "0123456789abcdef";
    j += '"';
    for (const char c : texte.toStdString())
    {
        // char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and pass for a
        // control character in the test below. As unsigned it is 195 and is copied unchanged.
        const auto o = static_cast<unsigned char>(c);
        switch (c)
        {
        case '"':
            j += "\\\"";
            break;
        case '\\':
            j += "\\\\";
            break;
        case '\b':
            j += "\\b";
            break;
        case '\f':
            j += "\\f";
            break;
        case '\n':
            j += "\\n";
            break;
        case '\r':
            j += "\\r";
            break;
        case '\t':
            j += "\\t";
            break;
        default:
            if (o < 0x20)
            {
                j += "\\u00";
                j += CHIFFRES[o >> 4];
                j += CHIFFRES[o & 0x0F];
            }
            else
                j += c;
        }
    }
    j += '"';
}

void ecrire(std::string& j, const juce::var& v, int retrait, bool indente);

// One array element or object member per line (or ", " between them on one line).
template <typename Element>
void ecrireSuite(std::string& j, char ouvre, char ferme, int n, int retrait, bool indente,
                 const Element& element)
{
    j += ouvre;
    for (int i = 0; i < n; ++i)
    {
        if (indente)
            j.append("\n").append(static_cast<size_t>(retrait + RETRAIT), ' ');
        element(i);
        // The separator is written only when another element follows, so there is no trailing
        // comma.
        if (i + 1 < n)
            j += indente ? "," : ", ";
    }
    // The closing bracket returns to the parent's indent. With no element this is skipped, and an
    // empty array is "[]" in both modes.
    if (indente && n > 0)
        j.append("\n").append(static_cast<size_t>(retrait), ' ');
    j += ferme;
}

void ecrire(std::string& j, const juce::var& v, int retrait, bool indente)
{
    // A string is quoted even when it looks like a number. Types that match no branch, undefined
    // values among them, end as null.
    if (v.isString())
        ecrireTexte(j, v.toString());
    else if (v.isBool())
        j += static_cast<bool>(v) ? "true" : "false";
    else if (v.isInt() || v.isInt64())
        j += v.toString().toStdString();
    else if (v.isDouble())
        j += std::isfinite(static_cast<double>(v)) ? v.toString().toStdString() : "null";
    else if (const auto* tableau = v.getArray())
        ecrireSuite(j, '[', ']', tableau->size(), retrait, indente,
                    [&](int i)
                    { ecrire(j, tableau->getReference(i), retrait + RETRAIT, indente); });
    else if (auto* objet = v.getDynamicObject())
    {
        const auto& proprietes = objet->getProperties();
        ecrireSuite(j, '{', '}', proprietes.size(), retrait, indente,
                    [&](int i)
                    {
                        // Names go through the same escaping as values, so a quote in a key cannot
                        // break the text.
                        ecrireTexte(j, proprietes.getName(i).toString());
                        j += ": ";
                        ecrire(j, proprietes.getValueAt(i), retrait + RETRAIT, indente);
                    });
    }
    else
        j += "null";
}
} // namespace

std::string enJson(const juce::var& valeur, bool indente)
{
    std::string j;
    ecrire(j, valeur, 0, indente);
    return j;
}

void nommer(juce::DynamicObject& objet, const std::string& cle, const std::string& octets)
{
    const auto texte = enUtf8(octets);
    objet.setProperty(juce::Identifier(cle),
                      juce::String::fromUTF8(texte.data(), static_cast<int>(texte.size())));
    if (!estUtf8(octets))
        objet.setProperty(juce::Identifier(cle + "Bytes"), juce::String(enHexadecimal(octets)));
}

} // namespace velmora::cli
