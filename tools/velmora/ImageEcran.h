#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace velmora::cli
{

// Writes a PNG of the window's display screen (curve, harmonics, spectra, meters), drawn by the
// editor's own code at the size the window gives it, as it stands once the second of the file
// starting at frame `debut` has played through a processor in the given state. The seconds
// before it play first, so that the rings, meters and held peaks are those of a listener who
// had been playing the track. Message thread only. Throws Erreur.
void ecrireImageEcran(const std::string& entree, const juce::MemoryBlock& etat, juce::int64 debut,
                      const std::string& png);

} // namespace velmora::cli
