#pragma once

#include "editor/VelmoraEditor.h"

#include <functional>

// The Auto button: mirrors the processor's Auto controller and dispatches a click by the
// controller's state (start, stop, undo, or nothing while it computes).
class VelmoraEditor::BoutonAuto : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit BoutonAuto(VelmoraProcessor& p);

    // Reads the controller's state and progress; repaints when the text, the state or the
    // progress moved, and on every call while listening or computing (the pulse).
    void majEtat();

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent& e) override;

    std::function<void()> auClic;
    VelmoraProcessor& processeur;
    juce::String libelle;
    int etat = 0;
    float progression = 0.0f;
    bool enSurvol = false;
};
