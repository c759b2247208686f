#pragma once

// The engine's single-precision forms of the style curves, free of cancellation.
// For an input x, drive gain g, inverse gain h = 1/g and the per-sample constants they
// equal (Styles.h) (F(g x + k) - F(k)) / (g F'(k)). Audio thread; inline for the loops.

#include "engine/Paquet.h"
#include "engine/Styles.h"

#include <bit>
#include <cmath>
#include <cstdint>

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
    case Warm:
        c.n1 = static_cast<float>(std::tanh(k));
        break;
    case Tape:
    {
        const double phiK = k / std::pow(1.0 + 0.3 * k * k, 0.25);
        c.n1 = static_cast<float>(std::tanh(phiK));
        c.n2 = phi(kf);
        c.n3 = static_cast<float>(std::pow(1.0 + 0.3 * k * k, 1.25) / (1.0 + 0.15 * k * k));
        break;
    }
    case Crunch:
        c.n2 = psi(kf);
        c.n3 = static_cast<float>(std::pow(1.0 + k * k * k * k, 1.25));
        break;
    case Fuzz:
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

// a: Tube's bias for this sub-sample. All three cases are computed and one is selected,
// which lets the compiler run the loop in vector registers.
template <class T> [[gnu::always_inline]] inline T tube(T x, T g, T h, T a) noexcept
{
    using namespace voies;
    const T u = g * x;
    const T v = a + u;
    const T rv = racine(v * v + 1.0f);
    const T ra = racine(a * a + 1.0f);
    const T sansBiais = u / rv;
    const T positif = u * (u + 2.0f * a) / (rv * ra * (a * rv + v * ra));
    const T negatif = v / rv - a / ra;
    const T y = siAuPlus(a, 0.000001f, sansBiais, siPositif(v, positif, negatif));
    const T a2 = a * a + 1.0f;
    return y * (a2 * racine(a2)) * h;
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

// tanh in single precision without library calls, so that the curve loops vectorise:
// tanh|x| = e / (e + 2) with e = expm1(2|x|), expm1 by Cody-Waite reduction and a degree-7
// polynomial. Within a few units in the last place of std::tanh; odd; exactly 0 at 0; NaN
// stays NaN. The engine's forms are written once for a float or a Paquet (Paquet.h).
template <class T> [[gnu::always_inline]] inline T expm1DeuxAbs(T x) noexcept
{
    using namespace voies;
    T a = siNegatif(x, -x, x);
    a = plafonner(a, 9.0f); // tanh(9) is 1 in float
    const T d = 2.0f * a;
    // k = round(d / ln 2) by the 1.5 * 2^23 trick (d <= 18, far inside its range).
    T k = (d * 1.44269504088896341f + 12582912.0f) - 12582912.0f;
    k = zeroSiNaN(k); // NaN: keep the integer conversion defined; r carries the NaN
    const T r = (d - k * 0.693145751953125f) - k * 1.428606765330187045e-06f;
    // The polynomial by Estrin's scheme: three independent pairs, so the chain is half as deep.
    const T r2 = r * r, r4 = r2 * r2;
    const T bas = 0.5f + r * 1.6666667163e-01f;
    const T milieu = 4.1666667908e-02f + r * 8.3333337680e-03f;
    const T haut = 1.3888889225e-03f + r * 1.9841270114e-04f;
    const T p = r + r2 * ((bas + r2 * milieu) + r4 * haut);
    const T deuxK = flottantDe((entierDe(k) + 127) << 23);
    return deuxK * p + (deuxK - 1.0f);
}

inline float tanhRapide(float x) noexcept
{
    const float e = expm1DeuxAbs(x);
    const float t = e / (e + 2.0f);
    return x < 0.0f ? -t : t;
}

// T / (1 + n1 T) with T = tanh x, in one division: s e / (e + 2 + n1 s e), s the sign of x.
template <class T, class N1> [[gnu::always_inline]] inline T tanhSurUnPlus(T x, N1 n1) noexcept
{
    const T e = expm1DeuxAbs(x);
    const T se = voies::siNegatif(x, -e, e);
    return se / (e + 2.0f + n1 * se);
}

// tanh as a ratio of polynomials, cheaper than the expm1 form above (no reduction, no
// exponent): tanh x = x P(x^2) / Q(x^2), a rational fit of relative error 2.2e-8 (a fifth of
// a float step) on |x| <= TANH_BORNE, beyond which tanh is 1 to float precision. Both
// polynomials have positive coefficients, so their sums do not cancel: within 3.5 float
// epsilons of double tanh, relative. P and Q round independently, though, so T / (1 + n1 T)
// amplifies their errors by 1 / (1 + n1 T), where the expm1 form's errors cancel. Tape, whose
// n1 stays small, uses it; Warm and Fuzz, whose n1 nears 1 at full Character, keep the expm1
// form.
inline constexpr float TANH_BORNE = 9.02f;

// x P / Q, x clamped to +-TANH_BORNE: a NaN stays NaN (both comparisons are false).
template <class T> struct Rationnel
{
    T num, den;
};

template <class T> [[gnu::always_inline]] inline Rationnel<T> tanhRationnel(T x) noexcept
{
    const T c = voies::borner(x, -TANH_BORNE, TANH_BORNE);
    const T t = c * c, t2 = t * t;
    const T p = 1.0f + t * ((1.3382628636e-1f + 3.4973869363e-3f * t) +
                            t2 * (2.0634627965e-5f + 1.3382607120e-8f * t));
    const T q = 1.0f + t * ((4.6715949932e-1f + 2.5884094538e-2f * t) +
                            t2 * (3.2884001579e-4f + 7.7895646522e-7f * t));
    return {c * p, q};
}

// tanh x, exactly +-1 beyond TANH_BORNE.
inline float tanhRationnelle(float x) noexcept
{
    const Rationnel<float> r = tanhRationnel(x);
    const float a = x < 0.0f ? -x : x;
    const float un = x < 0.0f ? -1.0f : 1.0f;
    return a >= TANH_BORNE ? un : r.num / r.den;
}

// T / (1 + n1 T) with T = tanh x, in one division.
template <class T, class N1>
[[gnu::always_inline]] inline T tanhRationnelleSurUnPlus(T x, N1 n1) noexcept
{
    const Rationnel<T> r = tanhRationnel(x);
    return r.num / (r.den + n1 * r.num);
}

// q^(-1/4) for q >= 1 with multiplications only: a guess from the float's bits, then three
// Newton steps on y^-4 = q. Within about 1.5 units in the last place.
template <class T> [[gnu::always_inline]] inline T quartInverse(T q) noexcept
{
    using namespace voies;
    T y = flottantDe(0x4f585f00 - (bitsDe(q) >> 2));
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i)
    {
        const T y2 = y * y;
        y = y * (1.25f - 0.25f * q * (y2 * y2));
    }
    return y;
}

template <class T> [[gnu::always_inline]] inline T phiRapide(T u) noexcept
{
    return u * quartInverse(1.0f + 0.3f * u * u);
}
template <class T> [[gnu::always_inline]] inline T psiRapide(T u) noexcept
{
    const T u2 = u * u;
    return u * quartInverse(1.0f + u2 * u2);
}

// The engine's constants: as `constantes`, with n2 from the fast forms of phi and psi that the
// engine's curves apply, so that x = 0 still gives exactly 0.
inline Constantes constantesMoteur(int style, float kf) noexcept
{
    Constantes c = constantes(style, kf);
    if (style == Tape)
        c.n2 = phiRapide(kf);
    else if (style == Crunch)
        c.n2 = psiRapide(kf);
    return c;
}

// The same forms with tanhRapide: what the engine runs, for a float or a Paquet (the
// constants C: Constantes, or the same four members per lane).
template <class T, class C>
[[gnu::always_inline]] inline T warmRapide(T x, T g, T h, const C& c) noexcept
{
    return h * tanhSurUnPlus(g * x, c.n1);
}

template <class T, class C>
[[gnu::always_inline]] inline T tapeRapide(T x, T g, T h, const C& c) noexcept
{
    return h * c.n3 * tanhRationnelleSurUnPlus(phiRapide(g * x + c.k) - c.n2, c.n1);
}

template <class T, class C>
[[gnu::always_inline]] inline T crunchRapide(T x, T g, T h, const C& c) noexcept
{
    return h * c.n3 * (psiRapide(g * x + c.k) - c.n2);
}

template <class T, class C>
[[gnu::always_inline]] inline T fuzzRapide(T x, T g, T h, const C& c) noexcept
{
    const T a = g * x;
    const auto k = c.k;
    return h * c.n3 *
           tanhSurUnPlus(((a * a + 3.0f * a * k + 3.0f * k * k) * 0.25f + 1.0f) * a, c.n1);
}

// Bit's quantiser: the nearest multiple of the step, ties to even.
inline float quantifier(float x, float pas) noexcept
{
    return pas * std::nearbyint(x * (1.0f / pas));
}

} // namespace saturateur::formes
