#pragma once

// Natural logarithm and exponential in double precision without library calls or branches, so
// that the loops of the auto-gain stage run in vector registers. Within about one unit in the
// last place of std::log and std::exp on the ranges the engine uses them for (finite, positive,
// normal arguments for the logarithm; |x| < 700 for the exponential, which clamps its argument
// there). NaN gives NaN. Audio thread; inline.

#include <bit>
#include <cstdint>

namespace saturateur::rapide
{

// log x = k ln 2 + log(1 + f), 1 + f in [sqrt(2)/2, sqrt(2)), with log(1 + f) = f - f^2/2 + s
// (f^2/2 + R(s^2)), s = f / (2 + f), R the classic minimax polynomial of degree 14 in s.
// Zero, negative and infinite arguments give meaningless finite values: callers clamp first.
inline double logRapide(double x) noexcept
{
    constexpr double LN2_HAUT = 6.93147180369123816490e-01, LN2_BAS = 1.90821492927058770002e-10;
    constexpr double L1 = 6.666666666666735130e-01, L2 = 3.999999999940941908e-01,
                     L3 = 2.857142874366239149e-01, L4 = 2.222219843214978396e-01,
                     L5 = 1.818357216161805012e-01, L6 = 1.531383769920937332e-01,
                     L7 = 1.479819860511658591e-01;
    const std::int64_t bits = std::bit_cast<std::int64_t>(x);
    // Mantissa scaled into [sqrt(2)/2, sqrt(2)): the exponent of x, counted from sqrt(2)/2.
    const std::int64_t decale = bits - 0x3fe6a09e667f3bcdLL;
    const std::int64_t k = decale >> 52;
    const double m = std::bit_cast<double>(bits - (k << 52));
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s, w = z * z;
    const double t1 = w * (L2 + w * (L4 + w * L6));
    const double t2 = z * (L1 + w * (L3 + w * (L5 + w * L7)));
    const double r = t2 + t1;
    const double hfsq = 0.5 * f * f;
    const double dk = static_cast<double>(k);
    const double l = dk * LN2_HAUT - ((hfsq - (s * (hfsq + r) + dk * LN2_BAS)) - f);
    return x == x ? l : x; // NaN's bits would read as a finite number
}

// e^x = 2^k e^r, r = x - k ln 2 in [-ln 2 / 2, ln 2 / 2], e^r by its Taylor series to degree 13
// (the remainder is under 1e-17 there).
inline double expRapide(double x) noexcept
{
    constexpr double INV_LN2 = 1.44269504088896338700e+00;
    constexpr double LN2_HAUT = 6.93147180369123816490e-01, LN2_BAS = 1.90821492927058770002e-10;
    // Kept within +-700 so that 2^k stays a normal double; NaN stays NaN (through r).
    x = x < -700.0 ? -700.0 : (x > 700.0 ? 700.0 : x);
    // k = round(x / ln 2) by the 1.5 * 2^52 trick (far inside its range).
    double k = (x * INV_LN2 + 6755399441055744.0) - 6755399441055744.0;
    const double r = (x - k * LN2_HAUT) - k * LN2_BAS;
    k = k == k ? k : 0.0;          // NaN: keep the integer conversion defined
    double p = 1.0 / 6227020800.0; // 1/13!
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    // e^r - 1 first, then 1 added last: keeps the small terms' bits.
    const double em1 = r + r * r * p;
    const std::int64_t ki = static_cast<std::int64_t>(k);
    const double deuxK = std::bit_cast<double>((ki + 1023) << 52);
    return deuxK + deuxK * em1;
}

} // namespace saturateur::rapide
