#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <string>

namespace velmora::cli
{

// A failure the user caused (bad option, unreadable file...): printed on one line, exit 1.
struct Erreur
{
    std::string message;
};

// The parameter an option names, by display name ("low-cut", "auto-gain") or by identifier
// ("coupeBas", "autoGain"), case-insensitively; nullptr when none does.
juce::RangedAudioParameter* parametreDeLOption(juce::AudioProcessorValueTreeState& arbre,
                                               const std::string& nom);

// Reads a value as a user types it: a number with or without the parameter's unit, a style
// name or index, on/off for booleans, "Off" for the Low Cut. Returns the plain value, not
// clamped; throws Erreur when the text is not a value of this parameter.
float lireValeur(const juce::RangedAudioParameter& p, const std::string& texte);

// Clamps into the parameter's range (warning on stderr when it had to) and sets it the way a
// host does, so the range snaps it to its step.
void appliquerValeur(juce::RangedAudioParameter& p, float valeur);

} // namespace velmora::cli
