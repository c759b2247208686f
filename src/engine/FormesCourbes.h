#pragma once

// The engine's single-precision forms of the style curves, free of cancellation.
// For an input x, drive gain g, inverse gain h = 1/g and the per-sample constants they
// equal (Styles.h) (F(g x + k) - F(k)) / (g F'(k)). Audio thread; inline for the loops.

#include <cmath>

namespace saturateur::formes
{

// Constants of one bias k: n1, n3 computed in double, n2 with the same float operations
// the curve applies to g x + k, so that x = 0 gives exactly 0.
struct Constantes
{
    float k = 0.0f, n1 = 0.0f, n2 = 0.0f, n3 = 1.0f;
};

inline float phi(float u)
{
    return u / std::sqrt(std::sqrt(1.0f + 0.3f * u * u));
}
inline float psi(float u)
{
    const float u2 = u * u;
    return u / std::sqrt(std::sqrt(1.0f + u2 * u2));
}

inline Constantes constantes(int style, float kf) noexcept
{
    const double k = kf;
    Constantes c;
    c.k = kf;
    switch (style)
    {
    case 0: // Warm
        c.n1 = static_cast<float>(std::tanh(k));
        break;
    case 2: // Tape
    {
        const double phiK = k / std::pow(1.0 + 0.3 * k * k, 0.25);
        c.n1 = static_cast<float>(std::tanh(phiK));
        c.n2 = phi(kf);
        c.n3 = static_cast<float>(std::pow(1.0 + 0.3 * k * k, 1.25) / (1.0 + 0.15 * k * k));
        break;
    }
    case 3: // Crunch
        c.n2 = psi(kf);
        c.n3 = static_cast<float>(std::pow(1.0 + k * k * k * k, 1.25));
        break;
    case 4: // Fuzz
        c.n1 = static_cast<float>(std::tanh(k + k * k * k / 4.0));
        c.n3 = static_cast<float>(1.0 / (1.0 + 0.75 * k * k));
        break;
    default: // Tube uses k alone, Bit nothing
        break;
    }
    return c;
}

inline float warm(float x, float g, float h, const Constantes& c) noexcept
{
    const float t = std::tanh(g * x);
    return h * t / (1.0f + c.n1 * t);
}

// a: Tube's bias for this sub-sample.
inline float tube(float x, float g, float h, float a) noexcept
{
    const float u = g * x;
    const float v = a + u;
    const float rv = std::sqrt(v * v + 1.0f);
    float y;
    if (a <= 0.000001f)
        y = u / rv;
    else
    {
        const float ra = std::sqrt(a * a + 1.0f);
        if (v >= 0.0f)
            y = u * (u + 2.0f * a) / (rv * ra * (a * rv + v * ra));
        else
            y = v / rv - a / ra;
    }
    const float a2 = a * a + 1.0f;
    return y * (a2 * std::sqrt(a2)) * h;
}

inline float tape(float x, float g, float h, const Constantes& c) noexcept
{
    const float l = std::tanh(phi(g * x + c.k) - c.n2);
    return h * c.n3 * l / (1.0f + c.n1 * l);
}

inline float crunch(float x, float g, float h, const Constantes& c) noexcept
{
    return h * c.n3 * (psi(g * x + c.k) - c.n2);
}

inline float fuzz(float x, float g, float h, const Constantes& c) noexcept
{
    const float a = g * x, k = c.k;
    const float t = std::tanh(((a * a + 3.0f * a * k + 3.0f * k * k) * 0.25f + 1.0f) * a);
    return h * c.n3 * t / (1.0f + c.n1 * t);
}

// Bit's quantiser: the nearest multiple of the step, ties to even.
inline float quantifier(float x, float pas) noexcept
{
    return pas * std::nearbyint(x * (1.0f / pas));
}

} // namespace saturateur::formes
