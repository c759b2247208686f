#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

// State blobs from a damaged project file. The fuzzer found the framework's XML reader reading
// past the text on a malformed UTF-8 sequence and looping forever on a processing instruction
// inside an element; its recursion also overflows the stack on a deeply nested text (a blob
// too large for the fuzzer's inputs, written by hand). Such blobs are now ignored, like text
// that is not XML. The fuzzer also found attributes given twice making a save differ from the
// values in effect.

namespace
{

std::string blob(const std::string& texte)
{
    const auto n = static_cast<uint32_t>(texte.size());
    std::string b = "VC2!";
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return b + texte + '\0';
}

// Sets every parameter away from its default, loads the blob, and tells whether anything moved.
bool charge(const std::string& b)
{
    VelmoraProcessor p;
    for (auto* q : p.getParameters())
        q->setValueNotifyingHost(q->getDefaultValue() > 0.5f ? 0.25f : 0.75f);
    std::vector<float> avant;
    for (auto* v : p.valeurs)
        avant.push_back(v->load());
    p.setStateInformation(b.data(), static_cast<int>(b.size()));
    for (size_t i = 0; i < avant.size(); ++i)
        if (p.valeurs[i]->load() != avant[i])
            return true;
    return false;
}

std::string imbrique(int niveaux, const std::string& coeur)
{
    std::string t;
    for (int i = 0; i < niveaux; ++i)
        t += "<a>";
    t += coeur;
    for (int i = 0; i < niveaux; ++i)
        t += "</a>";
    return t;
}

const std::string DRIVE_50 = "<PARAM id=\"drive\" value=\"50.0\"/>";

TEST(EtatCorrompu, Utf8MalFormeIgnore)
{
    const struct
    {
        const char* nom;
        std::string texte;
    } cas[] = {
        {"fuzzer reproducer", "<a>\xff"},
        {"lead byte at the end", "<VELMORA>" + DRIVE_50 + "</VELMORA>\xf0"},
        {"truncated in a value", "<VELMORA><PARAM id=\"drive\" value=\"50\xc3\"/></VELMORA>"},
        {"overlong slash", "<VELMORA>" + DRIVE_50 + "\xc0\xaf</VELMORA>"},
        {"surrogate", "<VELMORA>" + DRIVE_50 + "<!-- \xed\xa0\x80 --></VELMORA>"},
        {"above U+10FFFF", "<VELMORA>" + DRIVE_50 + "<!-- \xf4\x90\x80\x80 --></VELMORA>"},
        {"continuation alone", "<VELMORA>" + DRIVE_50 + "<!-- \x80 --></VELMORA>"},
    };
    for (const auto& c : cas)
        EXPECT_FALSE(charge(blob(c.texte))) << c.nom;
}

TEST(EtatCorrompu, ImbricationProfondeIgnoree)
{
    // About 2 MB of text; the framework's reader would recurse 300000 times.
    EXPECT_FALSE(charge(blob(imbrique(300000, ""))));
    EXPECT_FALSE(charge(blob("<VELMORA>" + DRIVE_50 + imbrique(100, "") + "</VELMORA>")));
}

// The fuzzer's blob held "<?xml ...?>" pasted into a PARAM element; the framework's reader
// then loops forever, and the host hangs while opening the project.
TEST(EtatCorrompu, InstructionDansLeContenuIgnoree)
{
    EXPECT_FALSE(charge(blob("<VELMORA><?x?>y</VELMORA>")));
    EXPECT_FALSE(
        charge(blob("<VELMORA>" + DRIVE_50 +
                    "<PARAM id=\"mix\" va!lu<?xml version=\"1.0\"?> e=\"0\"/></VELMORA>")));
}

// The fuzzer's blob held "&#x" followed by a quote: the framework's reader steps over the
// character after the digits whatever it is, and at the text's end reads past it.
TEST(EtatCorrompu, ReferenceHexNonFermeeIgnoree)
{
    const std::string cas[] = {
        "<VELMORA>" + DRIVE_50 + "<PARAM id=\"&#x\" v&#x\" value=\"inf\"/></VELMORA>",
        "<VELMORA>" + DRIVE_50 + "&#x", "<VELMORA>" + DRIVE_50 + "&#x41</VELMORA>",
        "<VELMORA>" + DRIVE_50 + "<NOTE t=\"&#x123456789;\"/></VELMORA>"};
    for (const auto& texte : cas)
        EXPECT_FALSE(charge(blob(texte))) << texte;
}

// What is refused must not catch sound blobs: accented text, markup-like characters in values,
// comments and a foreign child nested as deep as allowed all still load.
TEST(EtatCorrompu, BlobsSainsAcceptes)
{
    const std::string cas[] = {
        "<VELMORA>" + DRIVE_50 + "<NOTE texte=\"réglé à l'oreille, ☃ 𝄞\"/></VELMORA>",
        "<VELMORA><NOTE t=\">>>\" u='/>'/><!-- <a><a><a> -->" + DRIVE_50 + "</VELMORA>",
        "<VELMORA><NOTE t=\"&#x263A; &#X41;&amp;\"/>" + DRIVE_50 + "</VELMORA>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VELMORA>" + imbrique(63, "") + DRIVE_50 +
            "</VELMORA>",
    };
    for (const auto& texte : cas)
    {
        VelmoraProcessor p;
        const auto b = blob(texte);
        p.setStateInformation(b.data(), static_cast<int>(b.size()));
        EXPECT_EQ(p.parametres.getRawParameterValue("drive")->load(), 50.0f) << texte;
    }
}

// The first of two equal attributes is the one in effect, and the one a save gives back.
TEST(EtatCorrompu, AttributDoubleGardeLePremier)
{
    const struct
    {
        const char* texte;
        float drive, mix;
    } cas[] = {
        {"<VELMORA><PARAM id=\"drive\" value=\"30.0\" value=\"70.0\"/></VELMORA>", 30, 100},
        {"<VELMORA><PARAM id=\"drive\" id=\"mix\" value=\"50.0\"/></VELMORA>", 50, 100},
        // The fuzzer's case: a stale second value written back for the Low Cut.
        {"<VELMORA><PARAM id=\"coupeBas\" value=\"1tere\" value=\"-1e9\"/></VELMORA>", 25, 100},
    };
    for (const auto& c : cas)
    {
        VelmoraProcessor p;
        const auto b = blob(c.texte);
        p.setStateInformation(b.data(), static_cast<int>(b.size()));
        juce::MemoryBlock sauve;
        p.getStateInformation(sauve);
        VelmoraProcessor q;
        q.setStateInformation(sauve.getData(), static_cast<int>(sauve.getSize()));
        for (auto* r : {&p, &q})
        {
            EXPECT_EQ(r->parametres.getRawParameterValue("drive")->load(), c.drive) << c.texte;
            EXPECT_EQ(r->parametres.getRawParameterValue("mix")->load(), c.mix) << c.texte;
            EXPECT_EQ(r->parametres.getRawParameterValue("coupeBas")->load(), 10.0f) << c.texte;
        }
        juce::MemoryBlock encore;
        q.getStateInformation(encore);
        EXPECT_EQ(encore, sauve) << c.texte;
    }
}

} // namespace
