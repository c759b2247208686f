#pragma once

#include "editor/VelmoraEditor.h"

// The Auto Gain switch: only its body toggles the parameter, as one change gesture.
class VelmoraEditor::Interrupteur : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Interrupteur(juce::RangedAudioParameter& parametre);

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // The body, in the component's coordinates: 2 <= x < W - 2, 40 <= y < 72.
    bool dansLeCorps(juce::Point<float> p) const;

    juce::ParameterAttachment attache;
    bool actif = true;
    bool enSurvol = false;
};
