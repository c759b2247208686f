#pragma once

#include "editor/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The information line at the bottom of the window: either the oversampling description, or
// the Auto status with the latency kept on the right. Laid out as pieces of text so the
// layout can be checked without drawing. Message thread.
namespace ligneinfo
{

struct Morceau
{
    juce::String texte;
    juce::Rectangle<int> zone;
    juce::Font police;
    juce::Colour couleur;
    juce::Justification justification = juce::Justification::centredLeft;
    // Fitted on one line, squeezed down to this horizontal scale, then shortened with an
    // ellipsis; 0: drawn as it is, without ellipsis.
    float compression = 0.0f;
};

struct Etat
{
    juce::String texteEtat; // the controller's status, empty when there is none
    bool echec = false;     // the controller is in Echec
    int facteur = 16;
    double latenceMs = 2.2;
    bool relie = false; // linked to Kestrova
};

// The pieces for the line `ligne`, drawn in the header palette `tete`.
std::vector<Morceau> mettreEnPage(juce::Rectangle<int> ligne, const Palette& tete, const Etat& e);

void dessiner(juce::Graphics& g, const std::vector<Morceau>& morceaux);

// The glyphs a fitted piece ends up with, as dessiner draws them (empty for the others).
juce::GlyphArrangement glyphes(const Morceau& m);

} // namespace ligneinfo
