#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tolvren::decor
{

// The window's background: the embedded picture cropped to cover the window, with a soft
// drop shadow under each panel. Rendered once at the display's physical resolution and then
// only copied, because the picture is large and the shadows are expensive. Message thread.
class Fond
{
public:
    struct Panneau
    {
        float x, y, largeur, hauteur, rayon;
    };

    Fond(const void* donnees, int taille);

    // Replaces the panel list and drops the rendered cache.
    void placerPanneaux(std::vector<Panneau> liste);

    // Draws the background over a component of the given size.
    void dessiner(juce::Graphics& g, int largeur, int hauteur);

    const void* donnees;
    int taille;
    juce::Image image; // decoded picture, fetched on the first render
    bool imageCherchee = false;
    juce::Image rendu; // cache at physical resolution
    std::vector<Panneau> panneaux;

private:
    void rendre(int pw, int ph, float echelle);
};

} // namespace tolvren::decor
