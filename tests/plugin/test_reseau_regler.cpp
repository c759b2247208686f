#include "Relie.h"
#include "network/JsonStrict.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using essai::Relie;
using essai::trame;

// Counts the change gestures and value changes one parameter goes through.
struct Gestes : juce::AudioProcessorParameter::Listener
{
    explicit Gestes(juce::AudioProcessorParameter& p) : parametre(p) { p.addListener(this); }
    ~Gestes() override { parametre.removeListener(this); }
    void parameterValueChanged(int, float) override { ++changements; }
    void parameterGestureChanged(int, bool debut) override { ++(debut ? debuts : fins); }

    juce::AudioProcessorParameter& parametre;
    int debuts = 0, fins = 0, changements = 0;
};

// Frames from the peer are handled in order on the message thread: once a marker value sent
// after them has arrived, everything before it has been handled.
class Synchro
{
public:
    explicit Synchro(Relie& relie) : r(relie) {}
    bool apres()
    {
        marque = marque >= 90 ? 1 : marque + 1;
        r.lien->envoyer(R"({"type": "regler", "parametre": "mix", "brut": )" +
                        std::to_string(marque) + "}");
        return essai::attendreQue([&] { return r.valeur("mix") == static_cast<float>(marque); },
                                  3000);
    }

private:
    Relie& r;
    int marque = 0;
};

std::string regler(const std::string& proprietes)
{
    return R"({"type": "regler", "parametre": "drive")" + proprietes + "}";
}

TEST(ReglerParKestrova, ValeursEtGestes)
{
    Relie r;
    ASSERT_TRUE(r.lien != nullptr);
    Synchro synchro(r);
    auto& drive = *r.p.parametres.getParameter("drive");

    const struct
    {
        std::string proprietes;
        float attendu;
    } cas[] = {
        {R"(, "brut": 150)", 100.0f},
        {R"(, "valeur": 0.5)", 50.0f},
        {R"(, "brut": 10, "valeur": 0.9)", 10.0f},
        {R"(, "valeur": 0.9, "brut": 10)", 10.0f},
        {"", 0.0f},
        {R"(, "brut": -20)", 0.0f},
        {R"(, "valeur": 7)", 100.0f},
        {R"(, "valeur": -1)", 0.0f},
        {R"(, "brut": 1e300)", 100.0f},
        {R"(, "brut": -1e400)", 0.0f},
        {R"(, "brut": 9999999999999999999)", 100.0f},
        {R"(, "brut": -9999999999999999999)", 0.0f},
        {R"(, "brut": 123456789012345678901234567890)", 100.0f},
        {R"(, "brut": 1e99999999999)", 100.0f},
        {R"(, "brut": "1e99999999999")", 100.0f},
        {R"(, "brut": "42")", 42.0f},
        {R"(, "brut": "inf")", 100.0f},
        {R"(, "brut": "abc")", 0.0f},
        {R"(, "brut": null)", 0.0f},
        {R"(, "brut": true)", 1.0f},
        {R"(, "brut": [7])", 0.0f},
        {R"(, "brut": {"v": 7})", 0.0f},
        {R"(, "brut": 33, "x": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])",
         33.0f},
    };
    for (const auto& c : cas)
    {
        drive.setValueNotifyingHost(drive.convertTo0to1(25.0f));
        Gestes gestes(drive);
        r.lien->envoyer(regler(c.proprietes));
        ASSERT_TRUE(synchro.apres());
        EXPECT_FLOAT_EQ(r.valeur("drive"), c.attendu) << c.proprietes;
        EXPECT_EQ(gestes.debuts, 1) << c.proprietes;
        EXPECT_EQ(gestes.fins, 1) << c.proprietes;
    }

    // Every parameter, set from the plain value and from the normalised one.
    for (auto* p : r.p.getParameters())
    {
        auto* rp = dynamic_cast<juce::RangedAudioParameter*>(p);
        const auto id = rp->getParameterID().toStdString();
        const float haut = rp->getNormalisableRange().end;
        r.lien->envoyer(R"({"type": "regler", "parametre": ")" + id + R"(", "brut": 1e9})");
        ASSERT_TRUE(synchro.apres());
        if (id != "mix")
        {
            EXPECT_FLOAT_EQ(r.valeur(id.c_str()), haut) << id;
        }
        r.lien->envoyer(R"({"type": "regler", "parametre": ")" + id + R"(", "valeur": 0})");
        ASSERT_TRUE(synchro.apres());
        if (id != "mix")
        {
            EXPECT_FLOAT_EQ(r.valeur(id.c_str()), rp->getNormalisableRange().start) << id;
        }
    }
}

// Hostile or meaningless frames that keep the stream in step: none may change a parameter.
TEST(ReglerParKestrova, TramesHostilesSansEffet)
{
    Relie r;
    ASSERT_TRUE(r.lien != nullptr);
    Synchro synchro(r);
    auto& drive = *r.p.parametres.getParameter("drive");

    const std::string profond = std::string(100000, '[') + std::string(100000, ']');
    std::string tropDeMembres = regler(R"(, "brut": 5)");
    tropDeMembres.pop_back();
    for (std::size_t k = 0; k < tolvren::reseau::MEMBRES_MAX; ++k)
        tropDeMembres += ", \"k" + std::to_string(k) + "\": 1";
    tropDeMembres += "}";
    const std::string charges[] = {
        R"({"type": "regler", "parametre": "volume", "brut": 5})",
        R"({"type": "regler", "brut": 5})",
        R"({"type": "regler", "parametre": 12, "brut": 5})",
        R"({"type": "bienvenue", "parametre": "drive", "brut": 5})",
        R"({"type": "autre", "parametre": "drive", "brut": 5})",
        R"({"type": ["regler"], "parametre": "drive", "brut": 5})",
        regler(R"(, "brut": "nan")"),
        regler(R"(, "valeur": "NaN")"),
        // Not JSON, though a lenient reader takes them.
        regler(R"(, "brut": 60} xyz)"),
        regler(R"(, "brut": 60}{"type": "x")"),
        R"({'type': 'regler', 'parametre': 'drive', 'brut': 60})",
        regler(R"(, "brut": 065)"),
        regler(R"(, "brut": - 5)"),
        regler(R"(, "brut": 60,)"),
        regler(R"(, "brut": 5, "x": )" + profond),
        tropDeMembres,
        regler(", \"brut\": 5, \"nom\": \"\xff\""),
        regler(", \"brut\": 5, \"nom\": \"\xC0\xAF\""),
        regler(R"(, "brut": 5)") + std::string("\0", 1),
        regler(R"(, "brut": 5)") + "\xE2\x82",
        "regler drive 5",
        R"(["regler", "drive", 5])",
        R"("regler")",
        "5",
        "null",
        "{",
        profond,
        std::string(300000, '{'),
    };
    for (const auto& c : charges)
    {
        drive.setValueNotifyingHost(drive.convertTo0to1(25.0f));
        r.lien->envoyer(c);
        ASSERT_TRUE(synchro.apres()) << c.substr(0, 80);
        EXPECT_FLOAT_EQ(r.valeur("drive"), 25.0f) << c.substr(0, 80);
    }

    // An empty frame is skipped and the stream stays in step.
    r.lien->ecrire(trame(essai::MAGIE_KESTROVA, 0, ""));
    r.lien->envoyer(regler(R"(, "brut": 61)"));
    EXPECT_TRUE(essai::attendreQue([&] { return r.valeur("drive") == 61.0f; }, 3000));

    for (auto* p : r.p.getParameters())
    {
        auto* rp = dynamic_cast<juce::RangedAudioParameter*>(p);
        const float v = r.valeur(rp->getParameterID().toRawUTF8());
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GE(v, rp->getNormalisableRange().start);
        EXPECT_LE(v, rp->getNormalisableRange().end);
    }
    EXPECT_TRUE(r.p.reseau.connecte.load());
}

} // namespace
