#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace velmora
{

// Parameter identifiers in host order; `valeurs` and every per-parameter table follow it.
inline constexpr std::array<const char*, 8> IDS_PARAMETRES = {
    "style", "drive", "ton", "caractere", "coupeBas", "mix", "sortie", "autoGain"};

// Skew that puts 100 Hz in the middle of the Low Cut range: log(0.5) / log(90 / 990),
// evaluated in single precision.
inline constexpr float INCLINAISON_COUPE_BAS = 0.28906482458114624f;

// The eight host parameters, each created once and handed to the tree.
juce::AudioProcessorValueTreeState::ParameterLayout reglages();

} // namespace velmora
