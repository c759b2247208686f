#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace velmora::cli
{

// The largest state file read, far above any state the plug-in writes (a few hundred bytes).
inline constexpr juce::int64 TAILLE_MAX_ETAT = 1 << 20;

// Reads a state file (--state): a regular file of at most TAILLE_MAX_ETAT bytes holding a state
// the plug-in loads. Anything else is refused rather than ignored, as the plug-in would ignore
// it: the render would not be the one asked for. Throws Erreur.
juce::MemoryBlock lireEtat(const std::string& chemin);

} // namespace velmora::cli
