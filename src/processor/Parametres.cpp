#include "processor/Parametres.h"

#include "engine/Styles.h"

#include <cmath>

namespace velmora
{
namespace
{

using juce::String;

// Host texts. The maximum-length argument is ignored: hosts truncate themselves.
String texteUneDecimale(float v, int)
{
    return String(v, 1);
}

String texteSigneEntier(float v, int)
{
    const int i = juce::roundToInt(v);
    return i > 0 ? "+" + String(i) : String(i);
}

String texteCoupeBas(float v, int)
{
    return v <= 10.5f ? String("Off") : String(juce::roundToInt(v));
}

String texteEntier(float v, int)
{
    return String(juce::roundToInt(v));
}

String texteSortie(float v, int)
{
    // Snapped values may sit a float ulp below zero; never show "-0.0".
    if (std::abs(v) < 0.05f)
        return "0.0";
    return (v > 0.04f ? "+" : "") + String(v, 1);
}

std::unique_ptr<juce::AudioParameterFloat> flottant(const char* id, const char* nom,
                                                    juce::NormalisableRange<float> plage,
                                                    float defaut, const char* unite,
                                                    std::function<String(float, int)> texte)
{
    return std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{id, 1}, nom, plage, defaut,
        juce::AudioParameterFloatAttributes().withLabel(unite).withStringFromValueFunction(
            std::move(texte)));
}

// Auto Gain as hosts see it: the framework's boolean keeps whatever value a host hands it (0.516
// and 0.737 both mean On) and reports it back, while the state stores 0 or 1; a host comparing
// its values before and after restoring a state then sees them differ. It reports the value it
// acts on instead. The choice needs nothing: it keeps the index a host's value selects.
class Interrupteur final : public juce::AudioParameterBool
{
public:
    using AudioParameterBool::AudioParameterBool;

private:
    float getValue() const override { return get() ? 1.0f : 0.0f; }
};

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout reglages()
{
    juce::StringArray styles;
    for (const char* nom : saturateur::NOMS_STYLES)
        styles.add(nom);

    juce::AudioProcessorValueTreeState::ParameterLayout l;
    l.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{"style", 1}, "Style",
                                                       styles, 0));
    l.add(flottant("drive", "Drive", {0.0f, 100.0f, 0.1f}, 25.0f, "%", texteUneDecimale));
    l.add(flottant("ton", "Tone", {-100.0f, 100.0f, 1.0f}, 0.0f, "", texteSigneEntier));
    l.add(flottant("caractere", "Character", {-100.0f, 100.0f, 1.0f}, 0.0f, "", texteSigneEntier));
    l.add(flottant("coupeBas", "Low Cut", {10.0f, 1000.0f, 1.0f, INCLINAISON_COUPE_BAS}, 10.0f,
                   "Hz", texteCoupeBas));
    l.add(flottant("mix", "Mix", {0.0f, 100.0f, 1.0f}, 100.0f, "%", texteEntier));
    l.add(flottant("sortie", "Output", {-18.0f, 18.0f, 0.1f}, 0.0f, "dB", texteSortie));
    l.add(std::make_unique<Interrupteur>(juce::ParameterID{"autoGain", 1}, "Auto Gain", true));
    return l;
}

} // namespace velmora
