#include "editor/Interrupteur.h"

#include "editor/Palette.h"
#include "editor/Textes.h"

VelmoraEditor::Interrupteur::Interrupteur(juce::RangedAudioParameter& parametre)
    : attache(
          parametre,
          [this](float v)
          {
              actif = v > 0.5f;
              repaint();
          },
          nullptr)
{
    attache.sendInitialUpdate();
}

void VelmoraEditor::Interrupteur::mouseEnter(const juce::MouseEvent&)
{
    enSurvol = true;
    repaint();
}

void VelmoraEditor::Interrupteur::mouseExit(const juce::MouseEvent&)
{
    enSurvol = false;
    repaint();
}

bool VelmoraEditor::Interrupteur::dansLeCorps(juce::Point<float> p) const
{
    return p.x >= 2.0f && p.x < (float)getWidth() - 2.0f && p.y >= 40.0f && p.y < 72.0f;
}

void VelmoraEditor::Interrupteur::mouseUp(const juce::MouseEvent& e)
{
    if (dansLeCorps(e.position))
        attache.setValueAsCompleteGesture(actif ? 0.0f : 1.0f);
}

void VelmoraEditor::Interrupteur::paint(juce::Graphics& g)
{
    const auto& p = *paletteActuelle;
    const float W = (float)getWidth(), H = (float)getHeight();

    g.setColour(teinte(p.texte));
    g.setFont(espacee(11.0f));
    g.drawText("AUTO GAIN", juce::Rectangle<float>(0, 0, W, std::min(H, 16.0f)),
               juce::Justification::centred, true);

    g.setColour(teinte(enSurvol ? p.survol : p.champ));
    g.fillRoundedRectangle(2.0f, 40.0f, W - 4.0f, 32.0f, 7.0f);
    g.setColour(actif ? teinte(p.accent, 0xcc) : teinte(p.survol));
    g.drawRoundedRectangle(2.5f, 40.5f, std::max(W - 5.0f, 0.0f), 31.0f, 7.0f, 1.0f);

    if (actif)
    {
        g.setColour(teinte(p.accent, 0x40));
        g.fillEllipse(juce::Rectangle<float>(18.0f, 18.0f).withCentre({18.0f, 56.0f}));
    }
    g.setColour(teinte(actif ? p.accent : p.voyant));
    g.fillEllipse(juce::Rectangle<float>(9.0f, 9.0f).withCentre({18.0f, 56.0f}));

    g.setColour(teinte(actif ? p.texte : p.texteSecondaire));
    g.setFont(police(11.5f, true));
    g.drawText(actif ? fr("En service") : fr("Éteint"),
               juce::Rectangle<float>(30.0f, 40.0f, std::max(W - 32.0f, 0.0f), 32.0f),
               juce::Justification::centredLeft, true);

    g.setColour(actif ? discret(p, p.accentFort, 0.9f) : teinte(p.texteDiscret));
    g.setFont(police(10.0f, false));
    g.drawText(fr("même volume"), juce::Rectangle<float>(-8.0f, 76.0f, W + 16.0f, 13.0f),
               juce::Justification::centred, true);
}
