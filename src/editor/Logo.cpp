#include "editor/Logo.h"

#include "editor/Ressources.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace saturateur
{

const Traces& tracesLogo()
{
    static const Traces t{juce::Drawable::parseSVGPath(traces::BARRES),
                          juce::Drawable::parseSVGPath(traces::PASTILLES),
                          juce::Drawable::parseSVGPath(traces::MOT)};
    return t;
}

void dessinerLogo(juce::Graphics& g, juce::Point<float> position, float taille,
                  juce::Colour couleurTexte, float, juce::Colour couleurDebut,
                  juce::Colour couleurFin)
{
    const auto& t = tracesLogo();
    const float s = 1.5f * taille / 80.0f;
    // The icon point (4.5, 50) lands on position.
    const auto icone = juce::AffineTransform::translation(-4.5f, -50.0f)
                           .scaled(s)
                           .translated(position.x, position.y);
    juce::Path barres(t.barres), pastilles(t.pastilles);
    barres.applyTransform(icone);
    pastilles.applyTransform(icone);

    const auto zone = barres.getBounds().getUnion(pastilles.getBounds());
    const juce::ColourGradient degrade(couleurDebut, zone.getBottomLeft(), couleurFin,
                                       zone.getTopRight(), false);
    g.setGradientFill(degrade);
    g.fillPath(barres);
    {
        juce::Graphics::ScopedSaveState etat(g);
        g.setOpacity(0.38f);
        g.fillPath(pastilles);
    }

    const float e = taille / 750.0f;
    const float x = position.x + 91.0f * s + 0.35f * taille - 37.0f * e;
    g.setColour(couleurTexte);
    g.fillPath(t.mot, juce::AffineTransform::scale(e).translated(x, position.y + 0.5f * taille));
}

} // namespace saturateur
