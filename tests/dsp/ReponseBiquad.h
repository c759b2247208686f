#pragma once

// A biquad's magnitude response from its coefficients, in double: the tests' reference.

#include "engine/Biquad.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace essai
{

// |H(e^{j 2 pi f / fs})| in dB.
inline double gainDb(const saturateur::Biquad& b, double f, double fs)
{
    const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * f / fs);
    const std::complex<double> h =
        (b.b0 + b.b1 * z + b.b2 * z * z) / (1.0 + b.a1 * z + b.a2 * z * z);
    return 20.0 * std::log10(std::abs(h));
}

} // namespace essai
