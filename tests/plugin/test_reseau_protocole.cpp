#include "network/Decodage.h"
#include "network/Membre.h"
#include "network/Objet.h"
#include "network/Port.h"

#include "PairKestrova.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace
{

using namespace tolvren::reseau;

TEST(ReseauProtocole, PremierPortSelonLEnvironnement)
{
    const struct
    {
        const char* texte;
        int port;
    } cas[] = {
        {nullptr, 47860},    {"", 47860},       {"abc", 47860},
        {"80", 47860},       {"1024", 47860},   {"-50000", 47860},
        {"1025", 1025},      {"50000", 50000},  {" 50000", 50000},
        {"50000abc", 50000}, {"+50000", 50000}, {"65530", 65530},
        {"65531", 47860},    {"99999", 47860},  {"99999999999999999999", 47860},
    };
    for (const auto& c : cas)
        EXPECT_EQ(portDepuisTexte(c.texte), c.port) << (c.texte ? c.texte : "(absent)");

    // This test process hands its own free ports to the plug-in.
    EXPECT_EQ(premierPort(), essai::portDeBase());
}

TEST(ReseauProtocole, IdentifiantUuidVersion4)
{
    const Membre a("Velmora", "plugin", "1.0.0", true), b("Velmora", "plugin", "1.0.0", true);
    const std::regex forme("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}");
    for (const auto* m : {&a, &b})
        EXPECT_TRUE(std::regex_match(m->identifiant.toStdString(), forme)) << m->identifiant;
    EXPECT_NE(a.identifiant, b.identifiant);
    EXPECT_FALSE(a.connecte.load());
}

TEST(ReseauProtocole, ObjetGardeLOrdreEtLaMiseEnPage)
{
    const auto o = objet(
        {{"type", "mesures"}, {"z", 1}, {"a", 2.5}, {"m", juce::String::fromUTF8("\xc3\xa9")}});
    EXPECT_EQ(juce::JSON::toString(o, true, 15),
              R"({"type": "mesures", "z": 1, "a": 2.5, "m": "\u00e9"})");
}

// Payloads the analyser might send: which ones are read as JSON at all.
TEST(ReseauProtocole, LectureDesMessagesRecus)
{
    const std::string profond = std::string(PROFONDEUR_MAX, '[') + std::string(PROFONDEUR_MAX, ']');
    const std::string tropProfond =
        std::string(PROFONDEUR_MAX + 1, '[') + std::string(PROFONDEUR_MAX + 1, ']');
    const struct
    {
        std::string charge;
        bool lu;
    } cas[] = {
        {R"({"type": "regler", "parametre": "drive", "brut": 5})", true},
        {R"({"nom": "Bässe"})", true},
        {"{\"nom\": \"\xF0\x9F\x8E\xB8\"}", true},      // four-byte sequence
        {"{\"nom\": \"\xff\"}", false},                 // not UTF-8
        {"{\"nom\": \"\xC0\xAF\"}", false},             // overlong
        {"{\"nom\": \"\xED\xA0\x80\"}", false},         // surrogate
        {"{\"nom\": \"\xF4\x90\x80\x80\"}", false},     // above U+10FFFF
        {"{\"nom\": 1}\xE2\x82", false},                // cut inside a sequence
        {std::string("{\"nom\": 1}\0\0\0", 13), false}, // zero-padded
        {"regler drive 5", false},
        {"", false},
        {profond, true},
        {tropProfond, false},
        {std::string(200000, '['), false},
        {R"({"a": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})", true},
        {R"({"a": 123456789012345678})", true},
        {R"({"a": -123456789012345678.123456789012345678901234567890})", true},
        {R"({"a": 1234567890123456789})", false},
        {R"({"a": 1e-308, "b": 2E+123456789})", true},
        {R"({"a": 1e1234567890})", false},
        {R"({"a": "1234567890123456789012345"})", true}, // digits inside a string
        {R"({"a": - 5, "b": -5, "c": 1e-5})", true},
        {R"({"a": - "99999999999999999999999"})", false}, // read as digits after the minus
        {R"({"a": -.99999999999999999999999})", false},
        {R"({"a": -})", false},
    };
    for (const auto& c : cas)
    {
        const auto v = lireMessage(c.charge.data(), c.charge.size());
        EXPECT_EQ(!v.isVoid(), c.lu) << c.charge.substr(0, 80);
    }
}

TEST(ReseauProtocole, ConversionDesNombresRecus)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(enFlottant(juce::var(42)), 42.0f);
    EXPECT_EQ(enFlottant(juce::var(0.25)), 0.25f);
    EXPECT_EQ(enFlottant(juce::var("42")), 42.0f);
    EXPECT_EQ(enFlottant(juce::var("abc")), 0.0f);
    EXPECT_EQ(enFlottant(juce::var()), 0.0f);
    EXPECT_EQ(enFlottant(juce::var(1e300)), inf);
    EXPECT_EQ(enFlottant(juce::var(-1e300)), -inf);
    EXPECT_EQ(enFlottant(juce::var("inf")), inf);
    EXPECT_TRUE(std::isnan(enFlottant(juce::var("nan"))));
    EXPECT_TRUE(std::isnan(enFlottant(juce::var("1e12345678901"))));
    EXPECT_EQ(enFlottant(juce::var("1e123456789")), inf);
}

} // namespace
