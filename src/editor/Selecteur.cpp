#include "editor/Selecteur.h"

#include "editor/Palette.h"
#include "editor/Textes.h"
#include "engine/Styles.h"

#include <cmath>

namespace
{
const char* const DESCRIPTIONS[] = {"doux, 2e harmonique", "lampe, 2e + 3e",
                                    "bande, compressé",    "transistor, dur",
                                    "écrêtage fort",       "lo-fi : bits, fréquence"};
}

VelmoraEditor::Selecteur::Selecteur(juce::RangedAudioParameter& parametre)
    : attache(
          parametre,
          [this](float v)
          {
              choisi = juce::jlimit(0, 5, juce::roundToInt(v));
              repaint();
          },
          nullptr)
{
    attache.sendInitialUpdate();
}

int VelmoraEditor::Selecteur::cellule(juce::Point<float> p) const
{
    const float c = ((float)getWidth() - 12.0f) / 6.0f;
    if (!(c > 0.0f) || p.y < 22.0f || p.y >= 54.0f)
        return -1;
    for (int i = 0; i < 6; ++i)
    {
        const float x = 6.0f + (float)i * c;
        if (p.x >= x && p.x < x + c)
            return i;
    }
    return -1;
}

void VelmoraEditor::Selecteur::mouseEnter(const juce::MouseEvent& e)
{
    mouseMove(e);
}

void VelmoraEditor::Selecteur::mouseMove(const juce::MouseEvent& e)
{
    const int i = cellule(e.position);
    if (i != survole)
    {
        survole = i;
        repaint();
    }
}

void VelmoraEditor::Selecteur::mouseExit(const juce::MouseEvent&)
{
    survole = -1;
    repaint();
}

void VelmoraEditor::Selecteur::mouseDown(const juce::MouseEvent& e)
{
    const int i = cellule(e.position);
    if (i >= 0)
        attache.setValueAsCompleteGesture((float)i);
}

void VelmoraEditor::Selecteur::paint(juce::Graphics& g)
{
    const auto& p = *paletteActuelle;
    const float W = (float)getWidth(), H = (float)getHeight();
    const float c = (W - 12.0f) / 6.0f;

    g.setColour(teinte(p.texte));
    g.setFont(espacee(11.5f));
    g.drawText("STYLE", juce::Rectangle<float>(0, 0, W, std::min(H, 16.0f)),
               juce::Justification::centred, true);

    g.setColour(teinte(p.champ));
    g.fillRoundedRectangle(6.0f, 22.0f, W - 12.0f, 32.0f, 7.0f);

    for (int i = 0; i < 6; ++i)
    {
        const float x = 6.0f + (float)i * c;
        const auto case_ = juce::Rectangle<float>(x + 2.0f, 24.0f, std::max(c - 4.0f, 0.0f), 28.0f);
        if (i == choisi)
        {
            g.setGradientFill(juce::ColourGradient(teinte(p.choixHaut), x, 22.0f,
                                                   teinte(p.choixBas), x + c, 54.0f, false));
            g.fillRoundedRectangle(case_, 5.5f);
            g.setColour(teinte(p.texteChoix));
        }
        else if (i == survole)
        {
            g.setColour(teinte(p.survol, 0xb2));
            g.fillRoundedRectangle(case_, 5.5f);
            g.setColour(teinte(p.texte));
        }
        else
        {
            g.setColour(teinte(p.texteSecondaire));
        }
        g.setFont(espacee(11.0f));
        g.drawText(juce::String(saturateur::NOMS_STYLES[i]).toUpperCase(),
                   juce::Rectangle<float>(x, 22.0f, c, 32.0f), juce::Justification::centred, true);

        g.setColour(i == choisi ? discret(p, p.accentFort, 0.9f) : teinte(p.texteDiscret));
        g.setFont(police(10.0f, false));
        g.drawText(fr(DESCRIPTIONS[i]), juce::Rectangle<float>(x - 8.0f, 58.0f, c + 16.0f, 13.0f),
                   juce::Justification::centred, true);
    }

    g.setColour(teinte(p.survol));
    g.drawRoundedRectangle(6.5f, 22.5f, std::max(W - 13.0f, 0.0f), 31.0f, 7.0f, 1.0f);
}
