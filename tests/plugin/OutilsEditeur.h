#pragma once

// Helpers shared by the editor tests: synthesised mouse events delivered through the window's
// own hit-testing, the message loop, a test signal through the processor, and snapshots.
#include "editor/VelmoraEditor.h"

#include <functional>

namespace essai
{

// A mouse event for `cible` at a point in its own coordinates.
juce::MouseEvent souris(juce::Component& cible, juce::Point<float> position,
                        juce::ModifierKeys touches = juce::ModifierKeys::leftButtonModifier,
                        int clics = 1, std::optional<juce::Point<float>> depart = std::nullopt);

// The component the window would deliver a click at `point` (window coordinates) to.
juce::Component& sousLaSouris(juce::Component& fenetre, juce::Point<int> point);

// Press and release at a window point, through hit-testing.
void clic(juce::Component& fenetre, juce::Point<int> point,
          juce::ModifierKeys touches = juce::ModifierKeys::leftButtonModifier);
void doubleClic(juce::Component& fenetre, juce::Point<int> point);
// Press at a window point, drag vertically by `dy` pixels (negative: upwards), release.
void glisser(juce::Component& fenetre, juce::Point<int> point, float dy);

// Runs the message loop (timers included) until the condition holds or the time is up.
bool attendre(const std::function<bool()>& condition, int maxMs = 5000);

// Plays `secondes` of a stereo sine through the processor in blocks of 512 samples, from
// phase 0 or continuing from `phase`.
void jouer(VelmoraProcessor& p, double secondes, float amplitude, double hz = 220.0);
void jouer(VelmoraProcessor& p, double secondes, float amplitude, double hz, double& phase);

// Writes a PNG snapshot of the whole component into the build tree and returns its path.
juce::File instantane(juce::Component& c, const juce::String& nom);

} // namespace essai
