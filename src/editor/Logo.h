#pragma once

#include <juce_graphics/juce_graphics.h>

namespace saturateur
{

// The logo's vector paths, parsed once from the embedded SVG path data (y grows downwards).
struct Traces
{
    juce::Path barres;    // the icon: nine capsules forming an arch
    juce::Path pastilles; // three pills over the middle bars
    juce::Path mot;       // the wordmark, font units, baseline at y 0
};

// Built on first use, kept until the plug-in is unloaded. Message thread.
const Traces& tracesLogo();

// Draws the icon and the wordmark with the icon's left edge at position.x, vertically centred
// on position.y. f is accepted for the callers' convenience and has no effect.
void dessinerLogo(juce::Graphics& g, juce::Point<float> position, float taille,
                  juce::Colour couleurTexte, float f, juce::Colour couleurDebut,
                  juce::Colour couleurFin);

} // namespace saturateur
