#include "editor/Fond.h"

#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace tolvren::decor
{

Fond::Fond(const void* d, int t) : donnees(d), taille(t) {}

void Fond::placerPanneaux(std::vector<Panneau> liste)
{
    panneaux = std::move(liste);
    rendu = {};
}

void Fond::dessiner(juce::Graphics& g, int largeur, int hauteur)
{
    const float echelle = std::max(1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const int pw = juce::roundToInt(static_cast<float>(largeur) * echelle);
    const int ph = juce::roundToInt(static_cast<float>(hauteur) * echelle);
    if (pw < 1 || ph < 1)
        return;

    if (!rendu.isValid() || rendu.getWidth() != pw || rendu.getHeight() != ph)
        rendre(pw, ph, echelle);

    g.setOpacity(1.0f);
    g.drawImageTransformed(rendu, juce::AffineTransform::scale((float)largeur / (float)pw,
                                                               (float)hauteur / (float)ph));
}

void Fond::rendre(int pw, int ph, float echelle)
{
    if (!imageCherchee)
    {
        imageCherchee = true;
        if (donnees != nullptr && taille > 0)
            image = juce::ImageCache::getFromMemory(donnees, taille);
    }

    juce::Image nouveau(juce::Image::ARGB, pw, ph, false);
    juce::Graphics g(nouveau);
    // Opaque underneath: the resampled picture's outermost pixels may be partly covered.
    g.fillAll(teinte(saturateur::baseDecor));
    if (image.isValid() && image.getWidth() > 0 && image.getHeight() > 0)
    {
        const float iw = (float)image.getWidth(), ih = (float)image.getHeight();
        const float k = std::max((float)pw / iw, (float)ph / ih);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        g.drawImageTransformed(
            image, juce::AffineTransform::scale(k).translated(((float)pw - iw * k) * 0.5f,
                                                              ((float)ph - ih * k) * 0.5f));
    }

    g.addTransform(juce::AffineTransform::scale(echelle));
    const juce::DropShadow ombre(teinte(saturateur::ombrePanneau), 20, {0, 6});
    for (const auto& p : panneaux)
    {
        juce::Path forme;
        forme.addRoundedRectangle(p.x, p.y, p.largeur, p.hauteur, p.rayon);
        ombre.drawForPath(g, forme);
    }
    rendu = nouveau;
}

} // namespace tolvren::decor
