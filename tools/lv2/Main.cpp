// Build step run right after the framework has written the LV2 bundle's description: rewrites
// BUNDLE's dsp.ttl with what the plug-in's own parameter layout says, and its ui.ttl and
// manifest.ttl where the generator wrote what LV2 does not mean (see CorrectionTtl.h).
// Usage: velmora_description_lv2 BUNDLE
#include "CorrectionTtl.h"
#include "processor/Parametres.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace
{

using velmora::lv2::FaitsParametre;

std::string uniteLv2(const juce::String& etiquette)
{
    if (etiquette.isEmpty())
        return {};
    if (etiquette == "%")
        return "units:pc";
    if (etiquette == "Hz")
        return "units:hz";
    if (etiquette == "dB")
        return "units:db";
    throw std::runtime_error("no LV2 unit for the label '" + etiquette.toStdString() + "'");
}

std::vector<FaitsParametre> faitsDesParametres()
{
    // Any concrete processor can own the tree; the graph is the framework's own.
    juce::AudioProcessorGraph proprietaire;
    juce::AudioProcessorValueTreeState arbre(proprietaire, nullptr, "VELMORA", velmora::reglages());
    std::vector<FaitsParametre> faits;
    for (auto* q : proprietaire.getParameters())
    {
        auto& p = dynamic_cast<juce::RangedAudioParameter&>(*q);
        FaitsParametre f;
        f.id = p.getParameterID().toStdString();
        // The generator lists the steps of discrete parameters with fewer than 1000 of them.
        const int pas = p.getNumSteps();
        if (p.isDiscrete() && pas >= 2 && pas < 1000)
            for (int i = 0; i < pas; ++i)
            {
                const float normalise = static_cast<float>(i) / static_cast<float>(pas - 1);
                f.valeursPas.push_back(p.convertFrom0to1(normalise));
                f.textesPas.push_back(p.getText(normalise, 1024).toStdString());
            }
        f.entier = p.isDiscrete() && !p.isBoolean() && !f.valeursPas.empty();
        // An end of a continuous range whose text is a word, not a number ("Off").
        if (!p.isDiscrete())
            for (const float bout : {0.0f, 1.0f})
                if (const auto texte = p.getText(bout, 1024); !texte.containsAnyOf("0123456789"))
                    f.pointsNommes.push_back({texte.toStdString(), p.convertFrom0to1(bout)});
        f.unite = uniteLv2(p.getLabel());
        faits.push_back(std::move(f));
    }
    return faits;
}

// Rewrites the file through `corriger`: written beside it and renamed, so an interrupted build
// never leaves half a file.
template <typename F> void reecrire(const std::filesystem::path& chemin, F corriger)
{
    std::ifstream entree(chemin, std::ios::binary);
    std::stringstream lu;
    lu << entree.rdbuf();
    if (!entree)
        throw std::runtime_error("cannot read " + chemin.string());
    const auto texte = corriger(lu.str());
    auto provisoire = chemin;
    provisoire += ".tmp";
    {
        std::ofstream sortie(provisoire, std::ios::binary | std::ios::trunc);
        sortie << texte;
        if (!sortie.flush())
            throw std::runtime_error("cannot write " + provisoire.string());
    }
    std::filesystem::rename(provisoire, chemin);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: velmora_description_lv2 BUNDLE\n";
        return 2;
    }
    const std::filesystem::path bundle = argv[1];
    // The parameter tree starts a timer, which needs the framework's message manager.
    juce::ScopedJuceInitialiser_GUI cadre;
    try
    {
        const auto faits = faitsDesParametres();
        reecrire(bundle / "dsp.ttl",
                 [&](std::string ttl) { return velmora::lv2::corrigerDsp(std::move(ttl), faits); });
        reecrire(bundle / "ui.ttl", velmora::lv2::corrigerUi);
        reecrire(bundle / "manifest.ttl", velmora::lv2::corrigerManifeste);
    }
    catch (const std::exception& e)
    {
        std::cerr << "velmora_description_lv2: " << bundle.string() << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
