#pragma once

// One biquad section: its coefficients, how it runs, and the K-weighting designed for any rate.
// Pure data and pure functions: callable from any thread (the step runs on the audio thread).

namespace saturateur
{

// Coefficients normalised by a0.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// One sample through the section in transposed direct form II, with its two state values:
//   y = b0 x + s0,   s0 <- b1 x - a1 y + s1,   s1 <- b2 x - a2 y.
// The vector forms (BiquadsCanaux.h) do exactly these operations per lane.
inline double pasBiquad(const Biquad& b, double& s0, double& s1, double x) noexcept
{
    const double y = b.b0 * x + s0;
    s0 = b.b1 * x - b.a1 * y + s1;
    s1 = b.b2 * x - b.a2 * y;
    return y;
}

// ITU-R BS.1770 K-weighting: the high-frequency shelf, then the high-pass.
struct PonderationK
{
    Biquad plateau, passeHaut;
};

// Designed for rate fs by the bilinear transform of the standard's analogue prototypes.
PonderationK ponderationK(double fs) noexcept;

// The coefficients the standard publishes for 48 kHz (within 1e-7 of the design there).
PonderationK ponderationKPubliee48k() noexcept;

} // namespace saturateur
