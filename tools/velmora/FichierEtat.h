#pragma once

#include <juce_core/juce_core.h>

namespace velmora::cli
{

// The largest state file read, far above any state the plug-in writes (a few hundred bytes).
inline constexpr juce::int64 TAILLE_MAX_ETAT = 1 << 20;

// Reads a state file (--state): a regular file of at most TAILLE_MAX_ETAT bytes. Throws Erreur.
juce::MemoryBlock lireEtat(const juce::File& fichier);

// Writes a state file (--save-state) the way OUT is written. Throws Erreur.
void ecrireEtat(const juce::File& fichier, const juce::MemoryBlock& etat);

} // namespace velmora::cli
