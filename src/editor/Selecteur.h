#pragma once

#include "editor/VelmoraEditor.h"

// The six-way style selector: six cells in a track; the margins and the rows above and below
// the track belong to no cell.
class VelmoraEditor::Selecteur : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Selecteur(juce::RangedAudioParameter& parametre);

    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;

    // The cell under a point, -1 for none.
    int cellule(juce::Point<float> p) const;

    juce::ParameterAttachment attache;
    int choisi = 0;
    int survole = -1;
};
