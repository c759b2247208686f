#include "network/Commande.h"
#include "network/JsonStrict.h"
#include "network/JsonVersVar.h"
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

// Payloads the analyser might send: which ones are JSON texts at all, strictly (RFC 8259) and
// within the bounds. The framework's reader took the lenient ones, so they used to set values.
TEST(ReseauProtocole, LectureStricteDesMessagesRecus)
{
    const std::string profond = std::string(PROFONDEUR_MAX, '[') + std::string(PROFONDEUR_MAX, ']');
    const std::string tropProfond =
        std::string(PROFONDEUR_MAX + 1, '[') + std::string(PROFONDEUR_MAX + 1, ']');
    const auto membres = [](std::size_t n)
    {
        std::string o = "{";
        for (std::size_t k = 0; k < n; ++k)
            o += (k ? ", \"k" : "\"k") + std::to_string(k) + "\": 1";
        return o + "}";
    };
    const auto elements = [](std::size_t n, std::size_t tableaux)
    {
        std::string t = "[";
        for (std::size_t k = 0; k < tableaux; ++k)
        {
            t += k ? ", [" : "[";
            for (std::size_t j = 0; j < n; ++j)
                t += j ? ", 0" : "0";
            t += "]";
        }
        return t + "]";
    };
    const struct
    {
        std::string charge;
        bool lu;
    } cas[] = {
        {R"({"type": "regler", "parametre": "drive", "brut": 5})", true},
        {" \t\r\n{}\n", true},
        {R"({"nom": "Bässe", "e": "\u00e9\ud83c\udfb8\"\\\/\b\f\n\r\t"})", true},
        {"{\"nom\": \"\xF0\x9F\x8E\xB8\"}", true},      // four-byte sequence
        {"{\"nom\": \"\xff\"}", false},                 // not UTF-8
        {"{\"nom\": \"\xC0\xAF\"}", false},             // overlong
        {"{\"nom\": \"\xED\xA0\x80\"}", false},         // surrogate
        {"{\"nom\": \"\xF4\x90\x80\x80\"}", false},     // above U+10FFFF
        {"{\"nom\": 1}\xE2\x82", false},                // cut inside a sequence
        {std::string("{\"nom\": 1}\0\0\0", 13), false}, // zero-padded
        {"{\"nom\": \"a\tb\"}", false},                 // raw control character
        {R"({"nom": "\ud83c"})", false},                // lone high surrogate
        {R"({"nom": "\udfb8x"})", false},               // lone low surrogate
        {R"({"nom": "\x41"})", false},                  // not a JSON escape
        {R"({"nom": "\a"})", false},
        // What the framework's reader accepted.
        {R"({"type": "regler", "parametre": "drive", "brut": 60} xyz)", false},
        {R"({"type": "regler", "parametre": "drive", "brut": 60}{"type": "x"})", false},
        {R"({'type': 'regler', 'parametre': 'drive', 'brut': 60})", false},
        {R"({"type": "regler", "parametre": "drive", "brut": 065})", false},
        {R"({"type": "regler", "parametre": "drive", "brut": - 5})", false},
        {R"({"a": 1,})", false},
        {R"([1, 2,])", false},
        {R"({"a" 1})", false},
        {R"({"a": .5})", false},
        {R"({"a": 5.})", false},
        {R"({"a": 1e})", false},
        {R"({"a": +1})", false},
        {R"({"a": NaN})", false},
        {R"({"a": tru})", false},
        {"regler drive 5", false},
        {"", false},
        {"   ", false},
        // Valid, whatever their size.
        {R"({"a": 9999999999999999999, "b": -0, "c": 1E+400, "d": 1e-400, "e": 0.5e-3})", true},
        {"5", true},
        {"null", true},
        {R"("regler")", true},
        // Bounds.
        {profond, true},
        {tropProfond, false},
        {std::string(200000, '['), false},
        {R"({"a": "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})", true},
        {membres(MEMBRES_MAX), true},
        {membres(MEMBRES_MAX + 1), false},
        {elements(MEMBRES_MAX, 1), true},
        {elements(MEMBRES_MAX + 1, 1), false},
        {elements(200, VALEURS_MAX / 200 - 1), true},
        {elements(200, VALEURS_MAX / 200 + 1), false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(lireJson(c.charge.data(), c.charge.size()), c.lu) << c.charge.substr(0, 80);
}

// What a payload asks, taken from the text: only the fields the protocol reads, decoded; the
// last of two members of one name wins; numbers of any size, numbers sent as text.
TEST(ReseauProtocole, CommandeTireeDuTexte)
{
    using Sorte = Commande::Sorte;
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        std::string charge;
        Sorte sorte;
        std::string parametre;
        bool brut;
        float valeur; // NaN: expected NaN
    } cas[] = {
        {R"({"type": "regler", "parametre": "drive", "brut": 42})", Sorte::Regler, "drive", true,
         42.0f},
        {R"({"parametre": "dr\u0069ve", "valeur": 0.25, "type": "r\u0065gler"})", Sorte::Regler,
         "drive", false, 0.25f},
        {R"({"type": "regler", "parametre": "drive", "valeur": 0.9, "brut": 10})", Sorte::Regler,
         "drive", true, 10.0f},
        {R"({"type": "regler", "parametre": "drive"})", Sorte::Regler, "drive", false, 0.0f},
        {R"({"type": "regler", "parametre": "drive", "brut": 1, "brut": 2})", Sorte::Regler,
         "drive", true, 2.0f},
        {R"({"type": "regler", "parametre": "drive", "brut": 9999999999999999999})", Sorte::Regler,
         "drive", true, 1e19f},
        {R"({"type": "regler", "parametre": "drive", "brut": 1e99999999999})", Sorte::Regler,
         "drive", true, inf},
        {R"({"type": "regler", "parametre": "drive", "brut": -1e400})", Sorte::Regler, "drive",
         true, -inf},
        {R"({"type": "regler", "parametre": "drive", "brut": 1e-400})", Sorte::Regler, "drive",
         true, 0.0f},
        {R"({"type": "regler", "parametre": "drive", "brut": 0.1000000000000000000000000000001})",
         Sorte::Regler, "drive", true, 0.1f},
        {R"({"type": "regler", "parametre": "drive", "brut": " 42abc"})", Sorte::Regler, "drive",
         true, 42.0f},
        {R"({"type": "regler", "parametre": "drive", "brut": "-inf"})", Sorte::Regler, "drive",
         true, -inf},
        {R"({"type": "regler", "parametre": "drive", "brut": "nan"})", Sorte::Regler, "drive", true,
         NAN},
        {R"({"type": "regler", "parametre": "drive", "brut": "abc"})", Sorte::Regler, "drive", true,
         0.0f},
        {R"({"type": "regler", "parametre": "drive", "brut": true})", Sorte::Regler, "drive", true,
         1.0f},
        {R"({"type": "regler", "parametre": "drive", "brut": [7]})", Sorte::Regler, "drive", true,
         0.0f},
        {R"({"type": "regler", "parametre": 12, "brut": 5})", Sorte::Regler, "", true, 5.0f},
        {R"({"type": "regler", "parametre": ")" + std::string(IDENTIFIANT_MAX + 1, 'd') +
             R"(", "brut": 5})",
         Sorte::Regler, "", true, 5.0f},
        {R"({"type": "bienvenue", "parametre": "drive", "brut": 5})", Sorte::Bienvenue, "", false,
         0.0f},
        {R"({"type": ["regler"], "parametre": "drive", "brut": 5})", Sorte::Autre, "", false, 0.0f},
        {R"({"x": {"type": "regler"}, "parametre": "drive", "brut": 5})", Sorte::Autre, "", false,
         0.0f},
        {R"(["regler", "drive", 5])", Sorte::Autre, "", false, 0.0f},
        {R"({"type": "regler", "parametre": "drive", "brut": 065})", Sorte::Invalide, "", false,
         0.0f},
    };
    Membres membres;
    for (const auto& c : cas)
    {
        const auto lu = lireCommande(c.charge.data(), c.charge.size(), membres);
        EXPECT_EQ(lu.sorte, c.sorte) << c.charge.substr(0, 80);
        EXPECT_EQ(std::string(lu.identifiant()), c.parametre) << c.charge.substr(0, 80);
        if (lu.sorte != Sorte::Regler)
            continue;
        EXPECT_EQ(lu.brut, c.brut) << c.charge;
        if (std::isnan(c.valeur))
            EXPECT_TRUE(std::isnan(lu.valeur)) << c.charge;
        else
            EXPECT_EQ(lu.valeur, c.valeur) << c.charge;
    }
}

// The whole message, for the readers that need it, built from the strictly checked text.
TEST(ReseauProtocole, MessageEntierDepuisLeTexteVerifie)
{
    const std::string texte =
        R"({"type": "bonjour", "n": 3, "g": 9999999999, "d": -2.5, "s": "\u00e9t\u00e9", )"
        R"("t": [true, false, null, {}], "o": {"a": [1]}})";
    const auto v = versVar(texte.data(), texte.size());
    ASSERT_TRUE(v.isObject());
    EXPECT_EQ(v["type"].toString(), "bonjour");
    EXPECT_TRUE(v["n"].isInt());
    EXPECT_EQ(static_cast<int>(v["n"]), 3);
    EXPECT_TRUE(v["g"].isInt64());
    EXPECT_EQ(static_cast<juce::int64>(v["g"]), 9999999999LL);
    EXPECT_EQ(static_cast<double>(v["d"]), -2.5);
    EXPECT_EQ(v["s"].toString(), juce::String::fromUTF8("\xc3\xa9t\xc3\xa9"));
    ASSERT_EQ(v["t"].size(), 4);
    EXPECT_TRUE(v["t"][0].isBool() && static_cast<bool>(v["t"][0]));
    EXPECT_TRUE(v["t"][2].isVoid());
    EXPECT_EQ(static_cast<int>(v["o"]["a"][0]), 1);
    // The same text as the framework writes it back.
    const std::string court = R"({"a": [1, 2.5, "x"]})";
    EXPECT_EQ(juce::JSON::toString(versVar(court.data(), court.size()), true).toStdString(), court);
    const std::string indulgent = "{'a': 1}";
    EXPECT_TRUE(versVar(indulgent.data(), indulgent.size()).isVoid());
}

} // namespace
