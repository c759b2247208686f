#pragma once

// N floats computed in lockstep: every operation is written once per lane, one after the
// other. A curve is a long chain of dependent operations; written on a Paquet inside a loop
// that the compiler vectorises, the chains of N vectors advance side by side, where one chain
// at a time would leave the processor waiting on each result. The operations per lane are
// those of the float forms, so the values are the same bits. Each helper has a float overload
// with the same meaning, so that a curve written once serves both. Audio thread; inline.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace saturateur::voies
{

// An array's bound is a size: N, a lane count used as an int everywhere else, is converted once
// here (-Wsign-conversion).
template <int N> struct Paquet
{
    float v[static_cast<std::size_t>(N)];

    Paquet() = default;
    // Every lane x: T(x) makes a constant of either kind.
    explicit Paquet(float x) noexcept
    {
#pragma GCC unroll 16
        for (int l = 0; l < N; ++l)
            v[l] = x;
    }
};

template <int N> struct Entiers
{
    std::int32_t v[static_cast<std::size_t>(N)];
};

// Lane by lane: r.v[l] = expression of the lanes l of the arguments.
#define VELMORA_PAR_VOIE(Type, expression)                                                         \
    Type r;                                                                                        \
    _Pragma("GCC unroll 16") for (int l = 0; l < N; ++l) r.v[l] = (expression);                    \
    return r

#define VELMORA_OPERATEUR(op)                                                                      \
    template <int N>                                                                               \
    [[gnu::always_inline]] inline Paquet<N> operator op(Paquet<N> a, Paquet<N> b) noexcept         \
    {                                                                                              \
        VELMORA_PAR_VOIE(Paquet<N>, a.v[l] op b.v[l]);                                             \
    }                                                                                              \
    template <int N>                                                                               \
    [[gnu::always_inline]] inline Paquet<N> operator op(float a, Paquet<N> b) noexcept             \
    {                                                                                              \
        VELMORA_PAR_VOIE(Paquet<N>, a op b.v[l]);                                                  \
    }                                                                                              \
    template <int N>                                                                               \
    [[gnu::always_inline]] inline Paquet<N> operator op(Paquet<N> a, float b) noexcept             \
    {                                                                                              \
        VELMORA_PAR_VOIE(Paquet<N>, a.v[l] op b);                                                  \
    }
VELMORA_OPERATEUR(+)
VELMORA_OPERATEUR(-)
VELMORA_OPERATEUR(*)
VELMORA_OPERATEUR(/)
#undef VELMORA_OPERATEUR

template <int N> [[gnu::always_inline]] inline Paquet<N> operator-(Paquet<N> a) noexcept
{
    VELMORA_PAR_VOIE(Paquet<N>, -a.v[l]);
}

// Selections written as one expression per lane, so that they stay branch-free selects.
// x < 0 ? a : b.
template <int N>
[[gnu::always_inline]] inline Paquet<N> siNegatif(Paquet<N> x, Paquet<N> a, Paquet<N> b) noexcept
{
    VELMORA_PAR_VOIE(Paquet<N>, x.v[l] < 0.0f ? a.v[l] : b.v[l]);
}
[[gnu::always_inline]] inline float siNegatif(float x, float a, float b) noexcept
{
    return x < 0.0f ? a : b;
}

// x >= 0 ? a : b.
template <int N>
[[gnu::always_inline]] inline Paquet<N> siPositif(Paquet<N> x, Paquet<N> a, Paquet<N> b) noexcept
{
    VELMORA_PAR_VOIE(Paquet<N>, x.v[l] >= 0.0f ? a.v[l] : b.v[l]);
}
[[gnu::always_inline]] inline float siPositif(float x, float a, float b) noexcept
{
    return x >= 0.0f ? a : b;
}

// x <= seuil ? a : b.
template <int N>
[[gnu::always_inline]] inline Paquet<N> siAuPlus(Paquet<N> x, float seuil, Paquet<N> a,
                                                 Paquet<N> b) noexcept
{
    VELMORA_PAR_VOIE(Paquet<N>, x.v[l] <= seuil ? a.v[l] : b.v[l]);
}
[[gnu::always_inline]] inline float siAuPlus(float x, float seuil, float a, float b) noexcept
{
    return x <= seuil ? a : b;
}

// x > haut ? haut : x.
template <int N> [[gnu::always_inline]] inline Paquet<N> plafonner(Paquet<N> x, float haut) noexcept
{
    VELMORA_PAR_VOIE(Paquet<N>, x.v[l] > haut ? haut : x.v[l]);
}
[[gnu::always_inline]] inline float plafonner(float x, float haut) noexcept
{
    return x > haut ? haut : x;
}

// x < bas ? bas : (x > haut ? haut : x): a NaN passes through.
template <int N>
[[gnu::always_inline]] inline Paquet<N> borner(Paquet<N> x, float bas, float haut) noexcept
{
    VELMORA_PAR_VOIE(Paquet<N>, x.v[l] < bas ? bas : (x.v[l] > haut ? haut : x.v[l]));
}
[[gnu::always_inline]] inline float borner(float x, float bas, float haut) noexcept
{
    return x < bas ? bas : (x > haut ? haut : x);
}

// x == x ? x : 0.
template <int N> [[gnu::always_inline]] inline Paquet<N> zeroSiNaN(Paquet<N> x) noexcept
{
    VELMORA_PAR_VOIE(Paquet<N>, x.v[l] == x.v[l] ? x.v[l] : 0.0f);
}
[[gnu::always_inline]] inline float zeroSiNaN(float x) noexcept
{
    return x == x ? x : 0.0f;
}

template <int N> [[gnu::always_inline]] inline Paquet<N> racine(Paquet<N> x) noexcept
{
    VELMORA_PAR_VOIE(Paquet<N>, std::sqrt(x.v[l]));
}
[[gnu::always_inline]] inline float racine(float x) noexcept
{
    return std::sqrt(x);
}

// The bits of a float as an integer, and back; the conversion toward zero.
template <int N> [[gnu::always_inline]] inline Entiers<N> bitsDe(Paquet<N> x) noexcept
{
    VELMORA_PAR_VOIE(Entiers<N>, std::bit_cast<std::int32_t>(x.v[l]));
}
[[gnu::always_inline]] inline std::int32_t bitsDe(float x) noexcept
{
    return std::bit_cast<std::int32_t>(x);
}
template <int N> [[gnu::always_inline]] inline Paquet<N> flottantDe(Entiers<N> b) noexcept
{
    VELMORA_PAR_VOIE(Paquet<N>, std::bit_cast<float>(b.v[l]));
}
[[gnu::always_inline]] inline float flottantDe(std::int32_t b) noexcept
{
    return std::bit_cast<float>(b);
}
template <int N> [[gnu::always_inline]] inline Entiers<N> entierDe(Paquet<N> x) noexcept
{
    VELMORA_PAR_VOIE(Entiers<N>, static_cast<std::int32_t>(x.v[l]));
}
[[gnu::always_inline]] inline std::int32_t entierDe(float x) noexcept
{
    return static_cast<std::int32_t>(x);
}

template <int N>
[[gnu::always_inline]] inline Entiers<N> operator+(Entiers<N> a, std::int32_t b) noexcept
{
    VELMORA_PAR_VOIE(Entiers<N>, a.v[l] + b);
}
template <int N>
[[gnu::always_inline]] inline Entiers<N> operator-(std::int32_t a, Entiers<N> b) noexcept
{
    VELMORA_PAR_VOIE(Entiers<N>, a - b.v[l]);
}
template <int N> [[gnu::always_inline]] inline Entiers<N> operator>>(Entiers<N> a, int s) noexcept
{
    VELMORA_PAR_VOIE(Entiers<N>, a.v[l] >> s);
}
template <int N> [[gnu::always_inline]] inline Entiers<N> operator<<(Entiers<N> a, int s) noexcept
{
    VELMORA_PAR_VOIE(Entiers<N>, a.v[l] << s);
}

#undef VELMORA_PAR_VOIE

} // namespace saturateur::voies
