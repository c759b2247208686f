/*
 * Checks how the processor writes its state to a memory block and reads it back. A blob is a
 * four-byte tag, a four-byte little-endian length, the XML text and one zero byte, so it is nine
 * bytes longer than its text. The tests either save from a live processor or build a blob by hand,
 * load it, then compare parameter values or the bytes of a new save. Byte equality between saves
 * is the strictest check here: it covers the order of the children, the number format and the
 * unknown entries as well as the values.
 */
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

juce::MemoryBlock sauver(VelmoraProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation(b);
    return b;
}

// The text and its closing zero are written in full whatever length is announced, so a test can
// make the header disagree with the data.
juce::MemoryBlock blobXml(const juce::String& xml, std::optional<int> longueurAnnoncee = {})
{
    juce::MemoryOutputStream out;
    // Written low byte first, this gives 56 43 32 21 in hex, the characters "VC2!".
    out.writeInt(0x21324356);
    const auto utf8 = xml.toUTF8();
    const int n = static_cast<int>(std::strlen(utf8));
    // An explicit 0 is kept as 0; only an absent argument falls back to the real length.
    out.writeInt(longueurAnnoncee.value_or(n));
    out.write(utf8, static_cast<size_t>(n));
    out.writeByte(0);
    return out.getMemoryBlock();
}

void charger(VelmoraProcessor& p, const juce::MemoryBlock& b)
{
    p.setStateInformation(b.getData(), static_cast<int>(b.getSize()));
}

// Returns the value in the parameter's own units, whereas setValueNotifyingHost takes 0 to 1.
float valeur(VelmoraProcessor& p, const char* id)
{
    return p.parametres.getRawParameterValue(id)->load();
}

// The exact text of an untouched instance, children sorted by id. A new parameter, another default
// or another number format changes it.
const char* const XML_NEUF =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VELMORA>"
    "<PARAM id=\"autoGain\" value=\"1.0\"/><PARAM id=\"caractere\" value=\"0.0\"/>"
    "<PARAM id=\"coupeBas\" value=\"10.0\"/><PARAM id=\"drive\" value=\"25.0\"/>"
    "<PARAM id=\"mix\" value=\"100.0\"/><PARAM id=\"sortie\" value=\"0.0\"/>"
    "<PARAM id=\"style\" value=\"0.0\"/><PARAM id=\"ton\" value=\"0.0\"/></VELMORA>";

TEST(Etat, BlobDUneInstanceNeuve)
{
    VelmoraProcessor p;
    const auto b = sauver(p);
    const auto* o = static_cast<const uint8_t*>(b.getData());
    // Stops the test before the header is read and before the unsigned size - 9 could wrap round.
    ASSERT_GT(b.getSize(), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(o), 4), "VC2!");
    const uint32_t longueur =
        uint32_t(o[4]) | (uint32_t(o[5]) << 8) | (uint32_t(o[6]) << 16) | (uint32_t(o[7]) << 24);
    EXPECT_EQ(longueur, b.getSize() - 9);
    EXPECT_EQ(o[b.getSize() - 1], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(o + 8), longueur), XML_NEUF);

    // Save, load into a fresh instance, save again: identical bytes.
    VelmoraProcessor q;
    charger(q, b);
    EXPECT_EQ(sauver(q), b);
}

TEST(Etat, AllerRetourDeTousLesParametres)
{
    VelmoraProcessor p;
    // Each value differs from the default in XML_NEUF, so a parameter that failed to load would
    // show.
    const std::pair<const char*, float> reglages[] = {
        {"style", 4},      {"drive", 63.7f}, {"ton", -12},      {"caractere", 55},
        {"coupeBas", 240}, {"mix", 70},      {"sortie", -4.2f}, {"autoGain", 0}};
    for (auto [id, v] : reglages)
    {
        auto* q = p.parametres.getParameter(id);
        q->setValueNotifyingHost(q->convertTo0to1(v));
    }
    VelmoraProcessor q;
    charger(q, sauver(p));
    for (auto [id, v] : reglages)
        EXPECT_FLOAT_EQ(valeur(q, id), v) << id;
    EXPECT_EQ(sauver(q), sauver(p));
}

TEST(Etat, CasDeChargement)
{
    {
        SCOPED_TRACE("lower-case root, single PARAM: the seven others keep their values");
        VelmoraProcessor p;
        // Half of the range is 50 for mix, away from its default of 100: a load that reset absent
        // parameters would be caught.
        p.parametres.getParameter("mix")->setValueNotifyingHost(0.5f);
        charger(p, blobXml("<velmora><PARAM id=\"drive\" value=\"50.0\"/></velmora>"));
        EXPECT_FLOAT_EQ(valeur(p, "drive"), 50.0f);
        EXPECT_FLOAT_EQ(valeur(p, "mix"), 50.0f);
        EXPECT_FLOAT_EQ(valeur(p, "coupeBas"), 10.0f);
        // The next save holds every value, the loaded child first.
        const auto b = sauver(p);
        // Skips the eight header bytes; the 9 also leaves out the final zero.
        const auto texte = juce::String::fromUTF8(static_cast<const char*>(b.getData()) + 8,
                                                  static_cast<int>(b.getSize()) - 9);
        EXPECT_EQ(texte,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <velmora><PARAM id=\"drive\" "
                  "value=\"50.0\"/>"
                  "<PARAM id=\"autoGain\" value=\"1.0\"/><PARAM id=\"caractere\" value=\"0.0\"/>"
                  "<PARAM id=\"coupeBas\" value=\"10.0\"/><PARAM id=\"mix\" value=\"50.0\"/>"
                  "<PARAM id=\"sortie\" value=\"0.0\"/><PARAM id=\"style\" value=\"0.0\"/>"
                  "<PARAM id=\"ton\" value=\"0.0\"/></velmora>");
    }
    {
        SCOPED_TRACE("missing value gives the default; out of range is clamped");
        VelmoraProcessor p;
        // Moves drive off its default first, so that reading 25 proves the PARAM without a value
        // reset it, unlike a PARAM that is absent altogether.
        p.parametres.getParameter("drive")->setValueNotifyingHost(0.9f);
        charger(
            p,
            blobXml(
                "<VELMORA><PARAM id=\"drive\"/><PARAM id=\"coupeBas\" value=\"2000\"/></VELMORA>"));
        EXPECT_FLOAT_EQ(valeur(p, "drive"), 25.0f);
        EXPECT_FLOAT_EQ(valeur(p, "coupeBas"), 1000.0f);
    }
    {
        SCOPED_TRACE("unknown children are kept and written back, after the loaded order");
        VelmoraProcessor p;
        charger(p, blobXml("<VELMORA><PARAM id=\"mix\" value=\"20\"/><PARAM id=\"futur\" "
                           "value=\"7\"/></VELMORA>"));
        const auto b = sauver(p);
        const auto texte = juce::String::fromUTF8(static_cast<const char*>(b.getData()) + 8,
                                                  static_cast<int>(b.getSize()) - 9);
        // The unknown value comes back as "7", as it was loaded, while mix goes in as "20" and
        // comes out as "20.0".
        EXPECT_TRUE(texte.contains("<PARAM id=\"futur\" value=\"7\"/>"));
        EXPECT_TRUE(texte.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VELMORA><PARAM "
                                     "id=\"mix\" value=\"20.0\"/><PARAM id=\"futur\""));
        EXPECT_TRUE(texte.endsWith(
            "<PARAM id=\"autoGain\" value=\"1.0\"/><PARAM id=\"caractere\" value=\"0.0\"/><PARAM "
            "id=\"coupeBas\" value=\"10.0\"/><PARAM id=\"drive\" value=\"25.0\"/><PARAM "
            "id=\"sortie\" value=\"0.0\"/><PARAM id=\"style\" value=\"0.0\"/><PARAM id=\"ton\" "
            "value=\"0.0\"/></VELMORA>"));
        EXPECT_FLOAT_EQ(valeur(p, "mix"), 20.0f);
    }
    {
        SCOPED_TRACE("a length field larger than the data: the bytes present are parsed");
        VelmoraProcessor p;
        charger(p, blobXml("<VELMORA><PARAM id=\"ton\" value=\"-40\"/></VELMORA>", 100000));
        EXPECT_FLOAT_EQ(valeur(p, "ton"), -40.0f);
    }
    {
        SCOPED_TRACE("NaN values load as the default, never as NaN");
        VelmoraProcessor p;
        charger(p, blobXml("<VELMORA><PARAM id=\"drive\" value=\"nan\"/><PARAM id=\"sortie\" "
                           "value=\"inf\"/></VELMORA>"));
        EXPECT_FLOAT_EQ(valeur(p, "drive"), 25.0f);
        // For an infinite value only a finite result is required, not a particular one.
        EXPECT_TRUE(std::isfinite(valeur(p, "sortie")));
    }
}

TEST(Etat, BlobsRefusesNeChangentRien)
{
    std::vector<juce::MemoryBlock> refus;
    refus.emplace_back();
    refus.emplace_back("\x01\x02\x03\x04", 4);
    refus.push_back(blobXml("<AUTRE><PARAM id=\"drive\" value=\"90\"/></AUTRE>"));
    // The text is valid here and in the next entry, so the announced length alone must cause the
    // refusal.
    refus.push_back(blobXml("<VELMORA><PARAM id=\"drive\" value=\"90\"/></VELMORA>", 0));
    refus.push_back(blobXml("<VELMORA><PARAM id=\"drive\" value=\"90\"/></VELMORA>", -5));
    refus.push_back(blobXml("not xml at all"));
    {
        auto b = blobXml("<VELMORA><PARAM id=\"drive\" value=\"90\"/></VELMORA>");
        // One changed byte spoils the tag; the rest would load drive as 90.
        static_cast<char*>(b.getData())[0] = 'X';
        refus.push_back(b);
    }
    // Random garbage of many sizes, fixed seed.
    juce::Random alea(1234);
    // 8 is the bare header and 9 adds room for the final zero only, the edges of the size
    // arithmetic.
    for (int taille : {1, 8, 9, 13, 64, 1000, 70000})
    {
        juce::MemoryBlock b(static_cast<size_t>(taille));
        for (int i = 0; i < taille; ++i)
            static_cast<char*>(b.getData())[i] = static_cast<char>(alea.nextInt(256));
        refus.push_back(b);
    }

    VelmoraProcessor p;
    // With mix off its default, a refusal that reset the parameters would change the save too.
    p.parametres.getParameter("mix")->setValueNotifyingHost(0.3f);
    const auto avant = sauver(p);
    for (const auto& b : refus)
    {
        charger(p, b);
        EXPECT_EQ(sauver(p), avant);
    }
    // A null pointer with a positive size must be turned down before any byte is read.
    p.setStateInformation(nullptr, 100);
    EXPECT_EQ(sauver(p), avant);
}

} // namespace
