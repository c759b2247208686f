#pragma once

#include "network/Membre.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tolvren::reseau
{

// Wires the member to the processor's parameters: the list it sends, and the two ways the
// analyser sets a parameter (one change gesture each, clamped to the parameter's range; a NaN
// value or an identifier the tree does not hold changes nothing).
void brancher(Membre& membre, juce::AudioProcessorValueTreeState& arbre);

} // namespace tolvren::reseau
