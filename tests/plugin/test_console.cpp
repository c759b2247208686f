#include "EnfantConsole.h"
#include "PairKestrova.h"
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// `velmora console --json` as a script sees it, with in-process instances on the test's own
// ports: who joins, their parameters and levels, a setting sent from the console reaching the
// right instance, and an instance that closes leaving.

namespace
{

using essai::EnfantConsole;

// A sine of this peak in both channels, for a few blocks: enough for the measurement thread to
// count the instance as hearing sound for the next second.
void jouer(VelmoraProcessor& p, float crete)
{
    constexpr int BLOC = 512, BLOCS = 2;
    juce::AudioBuffer<float> b(2, BLOC);
    juce::MidiBuffer midi;
    for (int k = 0; k < BLOCS; ++k)
    {
        for (int i = 0; i < BLOC; ++i)
        {
            const float v = crete * std::sin(0.05f * static_cast<float>(i));
            b.setSample(0, i, v);
            b.setSample(1, i, v);
        }
        p.processBlock(b, midi);
    }
}

std::unique_ptr<VelmoraProcessor> instance(const char* piste)
{
    auto p = std::make_unique<VelmoraProcessor>();
    p->prepareToPlay(48000.0, 512);
    juce::AudioProcessor::TrackProperties t;
    t.name = piste;
    p->updateTrackProperties(t);
    return p;
}

// The track the console last named for this id, from "joined" or a later "track".
juce::String piste(const EnfantConsole& console, const juce::String& id)
{
    juce::String nom;
    for (const auto& l : console.lignes())
        if (l["id"].toString() == id &&
            (l["event"].toString() == "joined" || l["event"].toString() == "track"))
            nom = l["track"].toString();
    return nom;
}

// The last "parameters" (or "joined") list for this id, as id -> entry.
juce::var parametre(const EnfantConsole& console, const juce::String& id, const char* nom)
{
    juce::var trouve;
    for (const auto& l : console.lignes())
        if (l["id"].toString() == id &&
            (l["event"].toString() == "joined" || l["event"].toString() == "parameters"))
            for (const auto& p : *l["parameters"].getArray())
                if (p["id"].toString() == nom)
                    trouve = p;
    return trouve;
}

float valeur(const VelmoraProcessor& p, const char* id)
{
    return p.parametres.getRawParameterValue(id)->load();
}

TEST(Console, TroisInstancesReglagesDepart)
{
    EnfantConsole console({"console", "--json", "--for", "60"});
    ASSERT_EQ(console.port(), essai::portDeBase()) << console.erreurs();

    const char* pistes[] = {"Kick In", "Bass DI", "Lead Vocal"};
    const float cretes[] = {0.5f, 0.25f, 0.125f};
    std::vector<std::unique_ptr<VelmoraProcessor>> p;
    std::vector<juce::String> ids;
    for (const char* nom : pistes)
    {
        p.push_back(instance(nom));
        ids.push_back(p.back()->reseau.identifiant);
    }

    ASSERT_TRUE(console.attendre(
        [&]
        {
            for (std::size_t k = 0; k < ids.size(); ++k)
                if (console.evenements("joined", ids[k]).empty() ||
                    piste(console, ids[k]) != pistes[k])
                    return false;
            return true;
        },
        10000));
    for (const auto& id : ids)
    {
        const auto joint = console.evenements("joined", id).front();
        EXPECT_EQ(joint["plugin"].toString(), "Velmora");
        const auto* liste = joint["parameters"].getArray();
        ASSERT_NE(liste, nullptr);
        juce::StringArray noms;
        for (const auto& e : *liste)
            noms.add(e["id"].toString());
        EXPECT_EQ(noms.joinIntoString(","),
                  "style,drive,ton,caractere,coupeBas,mix,sortie,autoGain");
        EXPECT_EQ(static_cast<double>(parametre(console, id, "drive")["value"]), 25.0);
        EXPECT_EQ(parametre(console, id, "drive")["text"].toString(), "25.0 %");
    }
    // Nobody has heard anything yet.
    EXPECT_TRUE(console.evenements("levels").empty());

    // Each instance plays at its own level; the console tells the levels apart by instance.
    ASSERT_TRUE(console.attendre(
        [&]
        {
            for (std::size_t k = 0; k < p.size(); ++k)
                jouer(*p[k], cretes[k]);
            for (const auto& id : ids)
                if (console.evenements("levels", id).empty())
                    return false;
            return true;
        },
        10000));
    for (std::size_t k = 0; k < ids.size(); ++k)
    {
        const auto n = console.evenements("levels", ids[k]).back();
        EXPECT_NEAR(static_cast<double>(n["input"]), 20.0 * std::log10(cretes[k]), 0.05);
        for (const char* champ : {"output", "saturation", "autoGain"})
            EXPECT_TRUE(n[champ].isDouble() || n[champ].isInt()) << champ;
    }

    // One instance's Drive, asked above its range: clamped by the console, set on that instance
    // alone, and reported back.
    console.ecrire(R"({"command": "set", "id": ")" + ids[1].toStdString() +
                   R"(", "parameter": "drive", "value": 150})"
                   "\n");
    EXPECT_TRUE(console.attendre([&] { return valeur(*p[1], "drive") == 100.0f; }, 5000));
    ASSERT_TRUE(console.attendre(
        [&] { return parametre(console, ids[1], "drive")["text"].toString() == "100.0 %"; }, 5000));
    const auto envoye = console.evenements("sent", ids[1]);
    ASSERT_EQ(envoye.size(), 1u);
    EXPECT_EQ(static_cast<double>(envoye.front()["value"]), 100.0);
    EXPECT_EQ(valeur(*p[0], "drive"), 25.0f);
    EXPECT_EQ(valeur(*p[2], "drive"), 25.0f);

    // Every instance at once, by "*".
    console.ecrire(R"({"command": "set", "id": "*", "parameter": "style", "value": 3})"
                   "\n");
    EXPECT_TRUE(console.attendre(
        [&]
        {
            for (const auto& q : p)
                if (valeur(*q, "style") != 3.0f)
                    return false;
            return true;
        },
        5000));

    // Lines that ask nothing valid change nothing and are answered with an error.
    const char* refusees[] = {
        "drive 40",
        R"({"command": "set", "id": "*", "parameter": "drive", "value": "40"})",
        R"({"command": "set", "id": "*", "parameter": "volume", "value": 4})",
        R"({"command": "set", "id": "nobody", "parameter": "drive", "value": 4})",
        R"({"command": "set", "id": "*", "parameter": "drive", "value": 4} trailing)",
    };
    for (const char* l : refusees)
        console.ecrire(std::string(l) + "\n");
    EXPECT_TRUE(console.attendre(
        [&] { return console.evenements("error").size() == std::size(refusees); }, 5000));
    essai::laisserTourner(300);
    EXPECT_EQ(valeur(*p[0], "drive"), 25.0f);
    EXPECT_EQ(valeur(*p[1], "drive"), 100.0f);

    // An instance that closes leaves; the others stay.
    p[2].reset();
    ASSERT_TRUE(
        console.attendre([&] { return !console.evenements("left", ids[2]).empty(); }, 5000));
    EXPECT_EQ(console.evenements("left", ids[2]).front()["reason"].toString(), "closed");
    EXPECT_TRUE(console.evenements("left", ids[0]).empty());
    EXPECT_TRUE(console.evenements("left", ids[1]).empty());
    EXPECT_TRUE(console.lignesNonJson().empty());
}

} // namespace
