// The built VST3 and LV2 binaries, loaded through the framework's own hosting code: this
// crosses the real plug-in interfaces (factory, parameters, processing, state).
#include "Fichiers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace
{

const char* const NOMS[] = {"Style",   "Drive", "Tone",   "Character",
                            "Low Cut", "Mix",   "Output", "Auto Gain"};
const char* const TEXTES[] = {"Warm", "25.0", "0", "0", "Off", "100", "0.0", "On"};
const float DEFAUTS[] = {0.0f, 0.25f, 0.5f, 0.5f, 0.0f, 1.0f, 0.5f, 1.0f}; // normalised

std::unique_ptr<juce::AudioPluginInstance> charger(juce::AudioPluginFormat& format,
                                                   const juce::String& identifiant)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, identifiant);
    if (types.isEmpty())
        return nullptr;
    EXPECT_EQ(types[0]->name, "Velmora");
    EXPECT_EQ(types[0]->manufacturerName, "Tolvren");
    juce::String erreur;
    auto instance = format.createInstanceFromDescription(*types[0], 48000.0, 512, erreur);
    EXPECT_TRUE(erreur.isEmpty()) << erreur;
    return instance;
}

void verifier(juce::AudioPluginInstance& instance, bool textesDuPlugin)
{
    // Formats add the host's bypass, and LV2 hosts list parameters in their own order: find
    // ours by name.
    std::map<juce::String, juce::AudioProcessorParameter*> parNom;
    for (auto* q : instance.getParameters())
        parNom[q->getName(64)] = q;
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_EQ(parNom.count(NOMS[i]), 1u) << NOMS[i];
        // LV2 has no value-to-text call: its hosts print numbers themselves.
        if (textesDuPlugin)
        {
            EXPECT_EQ(parNom[NOMS[i]]->getCurrentValueAsText(), juce::String(TEXTES[i])) << NOMS[i];
        }
        EXPECT_NEAR(parNom[NOMS[i]]->getValue(), DEFAUTS[i], 1e-6f) << NOMS[i];
    }

    instance.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> bloc(2, 512);
    for (int i = 0; i < 512; ++i)
        for (int c = 0; c < 2; ++c)
            bloc.setSample(c, i, 0.5f * std::sin(0.05f * static_cast<float>(i)));
    juce::MidiBuffer midi;
    instance.processBlock(bloc, midi);
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(std::isfinite(bloc.getMagnitude(c, 0, 512)));

    // State through the plug-in interface: change Drive, save, reset, restore.
    auto* drive = parNom["Drive"];
    drive->setValueNotifyingHost(0.8f);
    instance.processBlock(bloc, midi);
    juce::MemoryBlock etat;
    instance.getStateInformation(etat);
    drive->setValueNotifyingHost(0.1f);
    instance.processBlock(bloc, midi); // LV2 hands parameter changes over in run()
    juce::MemoryBlock autre;
    instance.getStateInformation(autre);
    EXPECT_NE(autre, etat);
    instance.setStateInformation(etat.getData(), static_cast<int>(etat.getSize()));
    if (textesDuPlugin)
    {
        EXPECT_NEAR(drive->getValue(), 0.8f, 1e-4f);
        EXPECT_EQ(drive->getCurrentValueAsText(), "80.0");
    }
    // Whatever the format reports back to its host, the plug-in's own state must be the one
    // saved: saving again gives the same blob.
    juce::MemoryBlock encore;
    instance.getStateInformation(encore);
    EXPECT_EQ(encore, etat);
    instance.releaseResources();
}

TEST(Hotes, Vst3)
{
    juce::VST3PluginFormat format;
    auto instance = charger(format, VELMORA_VST3);
    ASSERT_NE(instance, nullptr) << VELMORA_VST3;
    verifier(*instance, true);
}

// The framework's LV2 host loads every bundle under ~/.lv2 when it is made, and an installed
// Velmora there would take the place of the one just built: make it with an empty home.
struct MaisonVide
{
    MaisonVide()
    {
        if (const char* h = std::getenv("HOME"))
            ancienne = h;
        setenv("HOME", vide.racine.getFullPathName().toRawUTF8(), 1);
    }
    ~MaisonVide()
    {
        if (ancienne.empty())
            unsetenv("HOME");
        else
            setenv("HOME", ancienne.c_str(), 1);
    }
    essai::Dossier vide;
    std::string ancienne;
};

TEST(Hotes, Lv2)
{
    auto format = []
    {
        MaisonVide maison;
        return std::make_unique<juce::LV2PluginFormat>();
    }();
    const auto dossier = juce::File(VELMORA_LV2).getParentDirectory();
    const auto uris = format->searchPathsForPlugins(juce::FileSearchPath(dossier.getFullPathName()),
                                                    false, false);
    ASSERT_TRUE(uris.contains("https://tolvren.com/plugins/velmora")) << uris.joinIntoString(" ");
    auto instance = charger(*format, "https://tolvren.com/plugins/velmora");
    ASSERT_NE(instance, nullptr);
    verifier(*instance, false);
}

} // namespace
