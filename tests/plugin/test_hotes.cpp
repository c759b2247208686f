// The built VST3 and LV2 binaries, loaded through the framework's own hosting code: this
// crosses the real plug-in interfaces (factory, parameters, processing, state).
#include "CompteurAllocations.h"
#include "Fichiers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <string>
#include <vector>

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

// What a host's audio thread goes through in each format: the wrapper's process call around
// ours, counted on the thread that calls it, call by call, across blocks of several sizes,
// every parameter automated and a style switch. A twin instance gets the same blocks and
// changes but the style switch: its output parting from the counted one's shows that the
// changes reach the plug-in.
struct Appel
{
    int taille = 0, precedente = 0;
    std::size_t allocations = 0, octets = 0;
};

struct Passage
{
    std::vector<Appel> appels;
    bool styleEntendu = false;
};

Passage traverser(juce::AudioPluginInstance& instance, juce::AudioPluginInstance& temoin)
{
    constexpr int BLOC_MAX = 512, APPELS = 300, BASCULE = 150;
    const int tailles[] = {512, 256, 64, 500, 1};
    std::map<juce::String, juce::AudioProcessorParameter*> parametres[2];
    int k = 0;
    for (auto* i : {&instance, &temoin})
    {
        i->prepareToPlay(48000.0, BLOC_MAX);
        for (auto* q : i->getParameters())
            parametres[k][q->getName(64)] = q;
        ++k;
    }
    juce::AudioBuffer<float> blocs[2] = {{2, BLOC_MAX}, {2, BLOC_MAX}};
    juce::MidiBuffer midi;
    juce::Random alea(7);
    double phase = 0.0;
    auto jouer = [&](int n)
    {
        for (int s = 0; s < n; ++s, phase += 0.031)
            for (auto& b : blocs)
                for (int c = 0; c < 2; ++c)
                    b.setSample(c, s, 0.6f * static_cast<float>(std::sin(phase + c)));
    };

    // The hosting classes make their own parameter queues the first time a block carries
    // changes: one block touching every parameter comes first, uncounted.
    for (auto& liste : parametres)
        for (const char* nom : NOMS)
            liste[nom]->setValueNotifyingHost(liste[nom]->getDefaultValue());
    jouer(BLOC_MAX);
    instance.processBlock(blocs[0], midi);
    temoin.processBlock(blocs[1], midi);

    Passage p;
    int precedente = BLOC_MAX;
    for (int appel = 0; appel < APPELS; ++appel)
    {
        const int n = tailles[static_cast<size_t>(appel) % std::size(tailles)];
        if (appel % 7 == 0)
        {
            const char* nom = NOMS[1 + alea.nextInt(7)];
            const float v = alea.nextFloat();
            for (auto& liste : parametres)
                liste[nom]->setValueNotifyingHost(v);
        }
        if (appel == BASCULE)
            parametres[0]["Style"]->setValueNotifyingHost(1.0f); // Bit
        jouer(n);
        juce::AudioBuffer<float> vues[2] = {{blocs[0].getArrayOfWritePointers(), 2, n},
                                            {blocs[1].getArrayOfWritePointers(), 2, n}};
        Appel a{n, precedente};
        {
            essai::CompteurAllocations compteur;
            instance.processBlock(vues[0], midi);
            a.allocations = compteur.nombre();
            a.octets = compteur.octets();
        }
        p.appels.push_back(a);
        precedente = n;
        temoin.processBlock(vues[1], midi);
        float ecart = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < n; ++s)
                ecart =
                    std::max(ecart, std::abs(vues[0].getSample(c, s) - vues[1].getSample(c, s)));
        if (appel < BASCULE)
            EXPECT_EQ(ecart, 0.0f) << "call " << appel;
        else if (ecart > 1e-3f)
            p.styleEntendu = true;
    }
    for (auto* i : {&instance, &temoin})
        i->releaseResources();
    return p;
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

// Nothing allocates there, the wrappers included: each allocated in one line, which the build
// corrects in a copy of the framework's file (cmake/EnveloppesCorrigees.cmake). The VST3 one
// copied the input bus's channel map on every call; the LV2 one reallocated its buffer whenever
// a block was longer than the one before, which the varying sizes here reach.
TEST(Hotes, FilAudioDesFormats)
{
    auto verifierPassage = [](juce::AudioPluginFormat& format, const juce::String& identifiant)
    {
        auto instance = charger(format, identifiant);
        auto temoin = charger(format, identifiant);
        ASSERT_TRUE(instance != nullptr && temoin != nullptr);
        const auto p = traverser(*instance, *temoin);
        EXPECT_TRUE(p.styleEntendu);
        for (const auto& a : p.appels)
            EXPECT_EQ(a.allocations, 0u)
                << a.octets << " bytes, " << a.taille << " samples after " << a.precedente;
    };
    {
        SCOPED_TRACE("VST3");
        juce::VST3PluginFormat format;
        verifierPassage(format, VELMORA_VST3);
    }
    {
        SCOPED_TRACE("LV2");
        auto format = []
        {
            MaisonVide maison;
            return std::make_unique<juce::LV2PluginFormat>();
        }();
        format->searchPathsForPlugins(
            juce::FileSearchPath(juce::File(VELMORA_LV2).getParentDirectory().getFullPathName()),
            false, false);
        verifierPassage(*format, "https://tolvren.com/plugins/velmora");
    }
}

// A module shows its host the entry points alone. With the framework's symbols exported too,
// a host holding the VST3 and the LV2 in one process bound one module's globals to the other's,
// and reloading a module after the other was unloaded crashed in its static constructors.
TEST(Hotes, SymbolesExportesLimitesAuxPointsDEntree)
{
    const struct
    {
        std::string module;
        std::vector<const char*> entrees;
    } modules[] = {
        {std::string(VELMORA_VST3) + "/Contents/x86_64-linux/Velmora.so",
         {"GetPluginFactory", "ModuleEntry", "ModuleExit"}},
        {std::string(VELMORA_LV2) + "/libVelmora.so", {"lv2_descriptor", "lv2ui_descriptor"}},
    };
    // A framework function, a framework object with static storage, the LV2 host library the
    // framework compiles in, and one of ours.
    const char* const caches[] = {"_ZN4juce6StringC1EPKc", "_ZN4juce3dsp3FFT6EngineC2Ei",
                                  "lilv_world_new", "paletteActuelle"};
    for (const auto& m : modules)
    {
        void* module = dlopen(m.module.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        for (const char* nom : m.entrees)
            EXPECT_NE(dlsym(module, nom), nullptr) << m.module << ": " << nom;
        for (const char* nom : caches)
            EXPECT_EQ(dlsym(module, nom), nullptr) << m.module << ": " << nom;
        dlclose(module);
    }
}

} // namespace
