#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace tolvren::reseau
{

// Deepest nesting of arrays and objects accepted in an incoming message; ours never exceed 3.
inline constexpr int PROFONDEUR_MAX = 64;

// An incoming payload as a JSON value, or void when it is not a JSON text in strict UTF-8.
// The framework's JSON parser recurses once per nesting level and accumulates number digits in
// fixed-width integers without checks, so payloads nested deeper than PROFONDEUR_MAX, with an
// integer part of more than 18 digits or an exponent of more than 9 digits, are refused before
// parsing. Raw zero bytes are refused too: a frame cut short arrives zero-padded.
juce::var lireMessage(const void* donnees, std::size_t taille);

// A received value as float, converted as the framework converts it (a numeric string gives its
// number, anything else 0): values beyond the float range become infinities (clamped later to
// the parameter's range); NaN, and a string whose exponent the framework could not read safely,
// give NaN for the caller to refuse.
float enFlottant(const juce::var& valeur);

} // namespace tolvren::reseau
