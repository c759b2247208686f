#pragma once

#include <juce_graphics/juce_graphics.h>

// Fonts and number formats shared by the editor's components. Message thread.

// The platform's default sans-serif typeface, bold or plain.
juce::Font police(float taille, bool gras);
// The platform's default monospaced typeface, "Bold" or "Regular", height limited to
// 0.1 ... 10000.
juce::Font chasse(float taille, bool gras);
// Caption font: bold sans-serif with a letter spacing of 0.16 times its height.
juce::Font espacee(float taille);

// French decimal comma. decimale != 0: one digit after the comma, the magnitude rounded half
// away from zero; decimale == 0: nearest integer, halves to even. ASCII hyphen when negative.
juce::String virgule(double x, int decimale);
// "+", U+2212 or nothing (when the value rounds to zero), then virgule of the magnitude;
// decimales is 0 or 1.
juce::String signe(double x, int decimales);

// The small caption just above a zone of the display.
void titreZone(juce::Graphics& g, const juce::String& titre, juce::Rectangle<float> zone);

// Nearest integer, halves to even, as the texts round.
long long entierPair(double x);

// A UTF-8 literal as a JUCE string (the French texts carry accents and typographic marks).
inline juce::String fr(const char* utf8)
{
    return juce::String::fromUTF8(utf8);
}
