#include "editor/Palette.h"

#include <cmath>

const Palette SOMBRE = {0xff070908,
                        0xff0e1311,
                        0xff1b2420,
                        0xff2a3832,
                        0xffe8f0ec,
                        0xffc0d0c8,
                        0x8ce8f0ec,
                        0xffef4444,
                        0xfff59e0b,
                        0xff121a16,
                        0xff090d0b,
                        0xff0a110d,
                        0xff030605,
                        0x173cf07a,
                        0x303cf07a,
                        0xff95a59e,
                        0xff1a2420,
                        saturateur::accentClair,
                        saturateur::accent,
                        saturateur::accentFonce,
                        saturateur::impaires,
                        saturateur::accentClair,
                        saturateur::accentFonce,
                        0xff04140a,
                        0xff223028,
                        0x73000000,
                        0x0fffffff,
                        0x8c000000,
                        0x73000000,
                        0x0dffffff,
                        0xffffffff,
                        saturateur::accentClair,
                        saturateur::accentFonce,
                        0xff0e1311,
                        1.0f};

const Palette CLAIR = {0xfff4f3f8,
                       0xffeceaf2,
                       0xffdddbe6,
                       0xffcbc8d8,
                       0xff17151f,
                       0xff4b485e,
                       0xff6d6a80,
                       0xffc93a45,
                       0xffb45309,
                       0xffffffff,
                       0xfffaf9fc,
                       0xffffffff,
                       0xfff8f7fb,
                       0x1f14532d,
                       0x3d14532d,
                       0xff8d8a9e,
                       0xffe3e1ea,
                       0xff166534,
                       0xff15803d,
                       0xff14532d,
                       0xffb45309,
                       saturateur::accentClair,
                       saturateur::accentFonce,
                       0xff04140a,
                       0xffc9c6d4,
                       0x38000000,
                       0xe6ffffff,
                       0x1a000000,
                       0x14000000,
                       0xe6ffffff,
                       0xff17151f,
                       saturateur::accentFonce,
                       0xff0f823c,
                       0xffffffff,
                       2.25f};

const Palette* paletteActuelle = &SOMBRE;

std::uint8_t alphaDiscret(const Palette& p, float k)
{
    const float a = std::min(p.contraste * k, 1.0f);
    if (!(a > 0.0f))
        return 0;
    return static_cast<std::uint8_t>(std::lround(a * 255.0f));
}

juce::Colour discret(const Palette& p, std::uint32_t argb, float k)
{
    return juce::Colour(argb).withAlpha(alphaDiscret(p, k));
}
