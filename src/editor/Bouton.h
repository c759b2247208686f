#pragma once

#include "editor/VelmoraEditor.h"

#include <functional>

// A rotary knob drawn by hand around an invisible rotary slider, which is its only interactive
// part: clicks outside the dial pass through to the editor.
class VelmoraEditor::Bouton : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum Couleur
    {
        Accent = 0,
        Neutre = 1
    };

    Bouton(juce::AudioProcessorValueTreeState& etat, const char* id, const char* titre, bool grand,
           Couleur couleur, std::function<juce::String(double)> texteValeur, const char* gauche,
           const char* droite, const char* aide);
    ~Bouton() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // The help text also goes to the dial, where the pointer actually rests.
    void setTooltip(const juce::String& texte) override;

    juce::Slider curseur;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attache;
    juce::String titre, gauche, droite, aide;
    bool grand;
    Couleur couleur;
    std::function<juce::String(double)> texteValeur;

    // Angle of a value, clockwise from twelve o'clock, through the range's own mapping.
    float angle(double valeur);
    // The rest angle: the angle of 0 on a bipolar knob, the start of the sweep otherwise.
    float angleRepos();
    bool bipolaire() const;
};
