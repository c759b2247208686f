#include "editor/BoutonAuto.h"

#include "editor/Formats.h"
#include "editor/Palette.h"
#include "editor/Textes.h"

#include <cmath>

using Etat = tolvren::autoreglage::Auto::Etat;

VelmoraEditor::BoutonAuto::BoutonAuto(VelmoraProcessor& p) : processeur(p) {}

void VelmoraEditor::BoutonAuto::majEtat()
{
    const int e = (int)processeur.autoReglage.lireEtat();
    const float q = processeur.autoReglage.lireProgression();
    const auto texte = formats::libelleAuto(e, q);
    const bool change = texte != libelle || e != etat || std::abs(q - progression) > 0.004f;
    libelle = texte;
    etat = e;
    progression = q;
    if (change || e == Etat::Ecoute || e == Etat::Calcul)
        repaint();
}

void VelmoraEditor::BoutonAuto::mouseEnter(const juce::MouseEvent&)
{
    enSurvol = true;
    repaint();
}

void VelmoraEditor::BoutonAuto::mouseExit(const juce::MouseEvent&)
{
    enSurvol = false;
    repaint();
}

void VelmoraEditor::BoutonAuto::mouseUp(const juce::MouseEvent& e)
{
    if (!getLocalBounds().toFloat().contains(e.position))
        return;

    processeur.autoReglage.cliquer(processeur.parametres);
    majEtat();
    if (auClic)
        auClic();
}

void VelmoraEditor::BoutonAuto::paint(juce::Graphics& g)
{
    const auto& p = *paletteActuelle;
    const float W = (float)getWidth(), H = (float)getHeight();
    const auto r =
        juce::Rectangle<float>(0.5f, 0.5f, std::max(W - 1.0f, 0.0f), std::max(H - 1.0f, 0.0f));
    const bool actif = etat == Etat::Ecoute || etat == Etat::Calcul;
    const float phi =
        actif
            ? 0.5f + 0.5f * (float)std::sin(6.0 * juce::Time::getMillisecondCounterHiRes() / 1000.0)
            : 0.0f;

    if (etat == Etat::Applique)
    {
        g.setGradientFill(juce::ColourGradient(teinte(p.choixHaut), 0.5f, 0.5f, teinte(p.choixBas),
                                               W - 0.5f, H - 0.5f, false));
        g.fillRoundedRectangle(r, 7.0f);
        if (enSurvol)
        {
            g.setColour(juce::Colours::white.withAlpha((juce::uint8)0x26));
            g.fillRoundedRectangle(r, 7.0f);
        }
    }
    else
    {
        g.setColour(teinte(enSurvol ? p.survol : p.champ));
        g.fillRoundedRectangle(r, 7.0f);
        if (etat == Etat::Echec)
            g.setColour(teinte(p.alerte, 0xcc));
        else
            g.setColour(teinte(p.accent).withAlpha(actif ? 0.55f + 0.4f * phi : 0.7f));
        g.drawRoundedRectangle(r, 7.0f, 1.0f);
    }

    const juce::Point<float> centre(18.5f, (H - 1.0f) * 0.5f + 0.5f);
    if (actif)
    {
        g.setColour(teinte(p.accent).withAlpha(0.15f + 0.25f * phi));
        g.fillEllipse(juce::Rectangle<float>(18.0f, 18.0f).withCentre(centre));
    }
    g.setColour(etat == Etat::Applique ? teinte(p.texteChoix)
                : actif ? teinte(p.accent).interpolatedWith(teinte(p.accentFort), phi)
                        : teinte(p.voyant));
    g.fillEllipse(juce::Rectangle<float>(9.0f, 9.0f).withCentre(centre));

    g.setColour(teinte(etat == Etat::Applique ? p.texteChoix : p.texte));
    g.setFont(espacee(11.5f));
    g.drawFittedText(libelle,
                     juce::Rectangle<int>(34, 0, juce::roundToInt(std::max(W - 43.0f, 0.0f)),
                                          juce::roundToInt(H - 1.0f)),
                     juce::Justification::centred, 1, 0.8f);

    if (etat == Etat::Ecoute)
    {
        const auto piste = juce::Rectangle<float>(34.5f, H - 6.5f, W - 45.0f, 2.5f);
        g.setColour(teinte(p.survol));
        g.fillRoundedRectangle(piste, 1.2f);
        g.setColour(teinte(p.accent));
        g.fillRoundedRectangle(piste.withWidth(juce::jlimit(0.0f, 1.0f, progression) * (W - 45.0f)),
                               1.2f);
    }
}
