#include "processor/Parametres.h"
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct Attendu
{
    const char* id;
    const char* nom;
    float min, max, pas, defaut;
    const char* unite;
    const char* texte;
    int nbPas;
};

// Host order, ranges, steps, defaults, labels and the fresh instance's texts.
const Attendu TABLE[] = {
    {"style", "Style", 0, 5, 1, 0, "", "Warm", 6},
    {"drive", "Drive", 0, 100, 0.1f, 25, "%", "25.0", 2147483647},
    {"ton", "Tone", -100, 100, 1, 0, "", "0", 2147483647},
    {"caractere", "Character", -100, 100, 1, 0, "", "0", 2147483647},
    {"coupeBas", "Low Cut", 10, 1000, 1, 10, "Hz", "Off", 2147483647},
    {"mix", "Mix", 0, 100, 1, 100, "%", "100", 2147483647},
    {"sortie", "Output", -18, 18, 0.1f, 0, "dB", "0.0", 2147483647},
    {"autoGain", "Auto Gain", 0, 1, 1, 1, "", "On", 2},
};

TEST(Parametres, TableDuLayout)
{
    VelmoraProcessor p;
    const auto& liste = p.getParameters();
    ASSERT_EQ(liste.size(), 8);
    for (int i = 0; i < 8; ++i)
    {
        const auto& a = TABLE[i];
        SCOPED_TRACE(a.id);
        auto* q = dynamic_cast<juce::RangedAudioParameter*>(liste[i]);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->getParameterID(), a.id);
        EXPECT_EQ(q->getVersionHint(), 1);
        EXPECT_EQ(q->getName(100), a.nom);
        EXPECT_EQ(q->getLabel(), a.unite);
        EXPECT_EQ(q->getCurrentValueAsText(), a.texte);
        EXPECT_EQ(q->getNumSteps(), a.nbPas);
        EXPECT_TRUE(q->isAutomatable());
        EXPECT_FALSE(q->isMetaParameter());
        EXPECT_FALSE(q->isOrientationInverted());
        EXPECT_EQ(q->getCategory(), juce::AudioProcessorParameter::genericParameter);
        const auto& plage = q->getNormalisableRange();
        EXPECT_FLOAT_EQ(plage.start, a.min);
        EXPECT_FLOAT_EQ(plage.end, a.max);
        if (i != 0 && i != 7)
        {
            EXPECT_FLOAT_EQ(plage.interval, a.pas);
        }
        EXPECT_FLOAT_EQ(plage.convertFrom0to1(q->getDefaultValue()), a.defaut);
        // valeurs points at the same raw values, in the same order.
        EXPECT_EQ(p.valeurs[static_cast<size_t>(i)], p.parametres.getRawParameterValue(a.id));
        EXPECT_FLOAT_EQ(p.valeurs[static_cast<size_t>(i)]->load(), a.defaut);
    }
}

TEST(Parametres, InclinaisonDuCoupeBas)
{
    // The skew is the single-precision value that puts 100 Hz mid-range.
    EXPECT_EQ(velmora::INCLINAISON_COUPE_BAS,
              static_cast<float>(std::log(0.5f) / std::log(90.0f / 990.0f)));
    VelmoraProcessor p;
    auto* q = p.parametres.getParameter("coupeBas");
    EXPECT_FLOAT_EQ(q->convertFrom0to1(0.5f), 100.0f);
    EXPECT_FLOAT_EQ(q->convertFrom0to1(0.0f), 10.0f);
    EXPECT_FLOAT_EQ(q->convertFrom0to1(1.0f), 1000.0f);
}

TEST(Parametres, Textes)
{
    VelmoraProcessor p;
    struct Cas
    {
        const char* id;
        float valeur;
        const char* texte;
    };
    const Cas cas[] = {
        {"coupeBas", 10, "Off"},    {"coupeBas", 11, "11"},   {"coupeBas", 100, "100"},
        {"coupeBas", 1000, "1000"}, {"sortie", 0.1f, "+0.1"}, {"sortie", -0.1f, "-0.1"},
        {"sortie", 0, "0.0"},       {"sortie", 18, "+18.0"},  {"sortie", -3.5f, "-3.5"},
        {"ton", 1, "+1"},           {"ton", -1, "-1"},        {"ton", 0, "0"},
        {"caractere", 100, "+100"}, {"drive", 100, "100.0"},  {"drive", 0, "0.0"},
        {"mix", 42, "42"},          {"style", 3, "Crunch"},   {"style", 5, "Bit"},
        {"autoGain", 0, "Off"},     {"autoGain", 1, "On"},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.valeur));
        auto* q = p.parametres.getParameter(c.id);
        EXPECT_EQ(q->getText(q->convertTo0to1(c.valeur), 0), c.texte);
    }
}

TEST(Parametres, ValeursAccrocheesAuPas)
{
    VelmoraProcessor p;
    auto regler = [&](const char* id, float v)
    {
        auto* q = p.parametres.getParameter(id);
        q->setValueNotifyingHost(q->convertTo0to1(v));
        return p.parametres.getRawParameterValue(id)->load();
    };
    EXPECT_FLOAT_EQ(regler("drive", 33.33f), 33.3f);
    EXPECT_FLOAT_EQ(regler("sortie", -3.46f), -3.5f);
    EXPECT_FLOAT_EQ(regler("coupeBas", 2000.0f), 1000.0f);
    EXPECT_FLOAT_EQ(regler("ton", -250.0f), -100.0f);
    EXPECT_FLOAT_EQ(regler("style", 4.4f), 4.0f);

    // Text-to-value is the framework's: numbers for floats, names for the choice.
    auto* style = p.parametres.getParameter("style");
    EXPECT_FLOAT_EQ(style->convertFrom0to1(style->getValueForText("Tape")), 2.0f);
    auto* gain = p.parametres.getParameter("autoGain");
    EXPECT_EQ(gain->getValueForText("off"), 0.0f);
    EXPECT_EQ(gain->getValueForText("yes"), 1.0f);
}

// A host hands the discrete parameters any value between two steps. What each reports back must
// be the step it acts on, the value a saved state brings back: a host restoring a state after
// moving the parameter within the same step otherwise sees a value that differs from the one it
// read before (validators check exactly that). The steps: Style's index nearest to p x 5, Auto
// Gain on from 0.5.
TEST(Parametres, LesPasDiscretsSontCeQuUnEtatRestitue)
{
    struct Cas
    {
        const char* id;
        float donne, autreDuMemePas, pas;
    };
    const Cas cas[] = {
        {"autoGain", 0.516108f, 0.73713f, 1.0f},
        {"autoGain", 0.49f, 0.01f, 0.0f},
        {"autoGain", 0.5f, 1.0f, 1.0f},
        {"autoGain", 0.0f, 0.3f, 0.0f},
        {"style", 0.37f, 0.33f, 0.4f},
        {"style", 0.51f, 0.69f, 0.6f},
        {"style", 0.09f, 0.0f, 0.0f},
        {"style", 0.95f, 1.0f, 1.0f},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.donne));
        VelmoraProcessor p;
        auto* q = p.parametres.getParameter(c.id);
        q->setValueNotifyingHost(c.donne); // as a host's process call does
        EXPECT_EQ(q->getValue(), c.pas);
        juce::MemoryBlock etat;
        p.getStateInformation(etat);

        q->setValueNotifyingHost(c.autreDuMemePas);
        p.setStateInformation(etat.getData(), static_cast<int>(etat.getSize()));
        EXPECT_EQ(q->getValue(), c.pas);

        VelmoraProcessor autre;
        autre.setStateInformation(etat.getData(), static_cast<int>(etat.getSize()));
        EXPECT_EQ(autre.parametres.getParameter(c.id)->getValue(), c.pas);
    }
}

} // namespace
