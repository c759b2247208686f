#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace saturateur
{
// Named accents (ARGB); the palettes take several entries from them.
inline constexpr std::uint32_t accentClair = 0xffb4ffcc;
inline constexpr std::uint32_t accent = 0xff3cf07a;
inline constexpr std::uint32_t accentFonce = 0xff17c45a;
inline constexpr std::uint32_t accentVif = 0xff12a24a;
inline constexpr std::uint32_t accentNuit = 0xff083019;
inline constexpr std::uint32_t impaires = 0xffffc35a;

// Materials that look the same in both palettes (ARGB): the knobs' dark metal, the pointer at
// rest, the opaque base under the background picture and the panels' drop shadow.
inline constexpr std::uint32_t corpsBoutonHaut = 0xff323d38;
inline constexpr std::uint32_t corpsBoutonBas = 0xff040605;
inline constexpr std::uint32_t capuchonHaut = 0xff3b4741;
inline constexpr std::uint32_t capuchonBas = 0xff0a0f0c;
inline constexpr std::uint32_t pointeurAuRepos = 0xfff0f6f3;
inline constexpr std::uint32_t baseDecor = 0xff1a1a22;
inline constexpr std::uint32_t ombrePanneau = 0x6b000000;
} // namespace saturateur

// The colours every editor component draws with (ARGB, alpha in the top byte), plus the
// multiplier applied to the alpha of dim elements. Two static instances; drawing code reads
// the one in use through paletteActuelle at the moment it draws. Message thread only.
struct Palette
{
    std::uint32_t fond, champ, bord, survol, texte, texteSecondaire, texteDiscret, rouge, alerte,
        panneauHaut, panneauBas, ecranHaut, ecranBas, voile, voileFort, gris, piste, accentFort,
        accent, accentSourd, ambre, choixHaut, choixBas, texteChoix, voyant, ombre, reflet,
        rainureVerticale, rainureHorizontale, rainureClaire, logoTexte, logoDebut, logoFin, bulle;
    float contraste;
};

extern const Palette SOMBRE;
extern const Palette CLAIR;
extern const Palette* paletteActuelle;

// A palette entry as a colour.
inline juce::Colour teinte(std::uint32_t argb)
{
    return juce::Colour(argb);
}

// A colour with its alpha byte replaced.
inline juce::Colour teinte(std::uint32_t argb, std::uint8_t alpha)
{
    return juce::Colour(argb).withAlpha(alpha);
}

// The alpha of a dim element "at k": min(contraste * k, 1), as round(alpha * 255).
std::uint8_t alphaDiscret(const Palette& p, float k);

// texteDiscret (or any other entry, e.g. accentFort) at k, with the palette's contrast.
juce::Colour discret(const Palette& p, std::uint32_t argb, float k);
