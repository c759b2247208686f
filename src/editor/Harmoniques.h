#pragma once

#include "engine/Styles.h"

#include <array>

namespace saturateur
{

// What a static curve adds to a sine of a given amplitude: the levels of harmonics 2 to 10
// relative to the fundamental (dB, floored at -100) and the THD in percent. A 512-point
// evaluation of the curve over one period and single-bin DFTs; any thread.
struct Harmoniques
{
    std::array<float, 11> niveaux{}; // indexed by the harmonic number; 0 and 1 unused
    float thd = 0.0f;
};

Harmoniques analyserHarmoniques(const Forme& f, double amplitude);

} // namespace saturateur
