#include "editor/LigneInfo.h"

#include "editor/Formats.h"
#include "editor/Textes.h"

#include <cmath>

namespace ligneinfo
{

std::vector<Morceau> mettreEnPage(juce::Rectangle<int> ligne, const Palette& tete, const Etat& e)
{
    std::vector<Morceau> m;
    if (e.texteEtat.isEmpty())
    {
        m.push_back({formats::surechantillonnage(e.facteur, e.latenceMs, e.relie), ligne,
                     police(11.0f, false), teinte(tete.texteDiscret),
                     juce::Justification::centredLeft, 0.85f});
        return m;
    }

    // The latency on the right keeps the width it needs; the status gets what is left.
    const auto droite = formats::latence(e.latenceMs, e.relie);
    const auto policeDroite = police(11.0f, false);
    const int w1 =
        std::min(ligne.getWidth(), juce::roundToInt(policeDroite.getStringWidthFloat(droite)) + 4);
    m.push_back({droite, ligne.withTrimmedLeft(ligne.getWidth() - w1), policeDroite,
                 teinte(tete.texteDiscret), juce::Justification::centredRight, 0.0f});

    const int reste = ligne.getWidth() - w1 - std::min(ligne.getWidth() - w1, 16);
    auto zone = ligne.withWidth(reste);

    if (!e.echec)
    {
        const juce::String prefixe = "AUTO  ";
        const auto p = espacee(10.5f);
        const int w = std::min(reste, juce::roundToInt(p.getStringWidthFloat(prefixe)) + 2);
        m.push_back({prefixe, zone.removeFromLeft(w), p, teinte(tete.accent),
                     juce::Justification::centredLeft, 0.0f});
    }

    m.push_back({e.texteEtat, zone, police(11.5f, !e.echec),
                 teinte(e.echec ? tete.alerte : tete.texte), juce::Justification::centredLeft,
                 0.8f});
    return m;
}

juce::GlyphArrangement glyphes(const Morceau& m)
{
    juce::GlyphArrangement ga;
    const auto z = m.zone.toFloat();
    if (m.compression > 0.0f)
        ga.addFittedText(m.police, m.texte, z.getX(), z.getY(), z.getWidth(), z.getHeight(),
                         m.justification, 1, m.compression);
    return ga;
}

void dessiner(juce::Graphics& g, const std::vector<Morceau>& morceaux)
{
    for (const auto& m : morceaux)
    {
        g.setColour(m.couleur);
        g.setFont(m.police);
        if (m.compression > 0.0f)
            g.drawFittedText(m.texte, m.zone, m.justification, 1, m.compression);
        else
            g.drawText(m.texte, m.zone, m.justification, false);
    }
}

} // namespace ligneinfo
