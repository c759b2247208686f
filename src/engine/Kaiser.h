#pragma once

// The Kaiser window, for the oversampling stages' and the analysis resampler's filter designs.
// Pure functions: callable from any thread (both designs run in a prepare).

namespace saturateur
{

// Zeroth-order modified Bessel function of the first kind, by its power series, summed until
// a term falls under 1e-17 of the sum (the half-band stages' -150 dB designs need that much).
double besselI0(double x) noexcept;

// The window of shape beta at t in [-1, 1] (0 outside): I0(beta sqrt(1 - t^2)) / I0(beta).
double fenetreKaiser(double beta, double t) noexcept;

} // namespace saturateur
