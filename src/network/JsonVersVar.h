#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace tolvren::reseau
{

// A payload as a JSON value, or void when lireJson refuses it. Built from the strictly checked
// text only, so its cost is bounded by the text's bounds; for the few readers that need the
// whole message (a peer's own handler, the console), never on the path of "regler".
juce::var versVar(const char* texte, std::size_t taille);

} // namespace tolvren::reseau
