#include "editor/Textes.h"

#include "editor/Palette.h"

#include <cmath>

juce::Font police(float taille, bool gras)
{
    return juce::Font(juce::Font::getDefaultSansSerifFontName(), taille,
                      gras ? juce::Font::bold : juce::Font::plain);
}

juce::Font chasse(float taille, bool gras)
{
    return juce::Font(juce::Font::getDefaultMonospacedFontName(), gras ? "Bold" : "Regular",
                      juce::jlimit(0.1f, 10000.0f, taille));
}

juce::Font espacee(float taille)
{
    return police(taille, true).withExtraKerningFactor(0.16f);
}

long long entierPair(double x)
{
    return static_cast<long long>(std::nearbyint(x));
}

juce::String virgule(double x, int decimale)
{
    if (decimale == 0)
        return juce::String(entierPair(x));

    const long long dixiemes = std::llround(std::abs(x) * 10.0);
    // A value that rounds to 0,0 is written without a sign, as signe() does.
    const bool negatif = x < 0.0 && dixiemes != 0;
    return juce::String(negatif ? "-" : "") + juce::String(dixiemes / 10) + "," +
           juce::String(dixiemes % 10);
}

juce::String signe(double x, int decimales)
{
    const double p = decimales != 0 ? 10.0 : 1.0;
    const double v = std::round(x * p) / p;
    const juce::String s = v > 0.0 ? "+" : v < 0.0 ? fr("−") : "";
    return s + virgule(std::abs(v), decimales);
}

void titreZone(juce::Graphics& g, const juce::String& titre, juce::Rectangle<float> zone)
{
    const auto& p = *paletteActuelle;
    g.setColour(discret(p, p.texteDiscret, 0.6f));
    g.setFont(espacee(9.0f));
    g.drawText(
        titre,
        juce::Rectangle<float>(zone.getX(), zone.getY() - 16.0f, zone.getWidth() + 60.0f, 12.0f),
        juce::Justification::centredLeft, true);
}
