#pragma once

// The six styles' colouring filters in pairs of styles, both channels side by side: four lanes
// of one vector register per filter. Every style's bank runs on every sample, playing or not,
// so that a style change starts from filters that are already running. Audio thread (inline in
// the processing loops).

#include "engine/Moteur.h"

#include <cstring>

namespace saturateur::bancs
{

using BS = Moteur::BancStyle;
constexpr int NB_PAIRES = NB_STYLES / 2;

// The crossfade of the outgoing style's a into the current style's b; outside a crossfade
// (w = 1) exactly b, which a + (b - a) would not always give.
inline double fondre(double a, double b, double w) noexcept
{
    const double m = a + (b - a) * w;
    return w == 1.0 ? b : m;
}

// Which lanes of the banks' filters run in this call: a filter's enable flag and the channel
// taking part (a mono call leaves channel 1 untouched). A pair of styles whose filter is off in
// both skips it: the identity would pass its input through anyway.
struct Masques
{
    alignas(32) long long lanes[BS::NbFiltres][NB_STYLES][2];
    bool paire[BS::NbFiltres][NB_PAIRES];

    Masques(const Moteur::Paquets& p, int nc) noexcept
    {
        for (int f = 0; f < BS::NbFiltres; ++f)
        {
            for (int s = 0; s < NB_STYLES; ++s)
                for (int c = 0; c < 2; ++c)
                    lanes[f][s][c] = c < nc ? p.actif[f][s][c] : 0LL;
            for (int q = 0; q < NB_PAIRES; ++q)
                paire[f][q] = lanes[f][2 * q][0] != 0 || lanes[f][2 * q + 1][0] != 0;
        }
    }
};

// One filter of a pair of styles on both channels, lanes (style 2q channel 0, channel 1,
// style 2q + 1 channel 0, channel 1), in transposed direct form II: the same operations per
// lane as one biquad on one channel. With Masque, lanes whose mask is clear pass x through and
// keep their state (a mono call must leave channel 1 alone). Without it every lane runs: a
// style whose filter is off holds the identity there (b0 = 1, the rest 0, states 0), which
// passes any finite x exactly.
#if defined(__GNUC__)
typedef double V4 __attribute__((vector_size(32)));
typedef long long M4 __attribute__((vector_size(32)));

// The vector form: x and the result travel in a register. (Through memory, the next filter's
// wide load of narrowly stored lanes would stall.)
template <bool Masque>
[[gnu::always_inline]] inline V4 biquadPaireV(Moteur::Paquets& p, const Masques& m, int f, int q,
                                              V4 xv) noexcept
{
    const int st = 2 * q;
    auto lire = [](const void* a)
    {
        V4 v;
        std::memcpy(&v, a, sizeof v);
        return v;
    };
    auto choisir = [](M4 masque, V4 oui, V4 non)
    {
        return reinterpret_cast<V4>((reinterpret_cast<M4>(oui) & masque) |
                                    (reinterpret_cast<M4>(non) & ~masque));
    };
    const V4 s0 = lire(&p.etats[f][0][st][0]), s1 = lire(&p.etats[f][1][st][0]);
    const V4 b0 = lire(&p.coefs[f][0][st][0]), b1 = lire(&p.coefs[f][1][st][0]),
             b2 = lire(&p.coefs[f][2][st][0]), a1 = lire(&p.coefs[f][3][st][0]),
             a2 = lire(&p.coefs[f][4][st][0]);
    const V4 y = b0 * xv + s0;
    const V4 n0 = b1 * xv - a1 * y + s1;
    const V4 n1 = b2 * xv - a2 * y;
    if (Masque)
    {
        M4 masque;
        std::memcpy(&masque, &m.lanes[f][st][0], sizeof masque);
        const V4 e0 = choisir(masque, n0, s0), e1 = choisir(masque, n1, s1);
        std::memcpy(&p.etats[f][0][st][0], &e0, sizeof e0);
        std::memcpy(&p.etats[f][1][st][0], &e1, sizeof e1);
        return choisir(masque, y, xv);
    }
    std::memcpy(&p.etats[f][0][st][0], &n0, sizeof n0);
    std::memcpy(&p.etats[f][1][st][0], &n1, sizeof n1);
    return y;
}
#endif

template <bool Masque>
[[gnu::always_inline]] inline void biquadPaire(Moteur::Paquets& p, const Masques& m, int f, int q,
                                               double* x) noexcept
{
    // x[0..3] are (channel 0, channel 1, channel 0, channel 1) of the input.
#if defined(__GNUC__)
    const V4 y = biquadPaireV<Masque>(p, m, f, q, V4{x[0], x[1], x[2], x[3]});
    std::memcpy(x, &y, sizeof y);
#else
    const int st = 2 * q;
    for (int l = 0; l < 4; ++l)
    {
        const int s = st + l / 2, c = l % 2;
        if (Masque && m.lanes[f][s][c] == 0)
            continue;
        double* e = &p.etats[f][0][s][c];
        double* e1 = &p.etats[f][1][s][c];
        const double y = p.coefs[f][0][s][c] * x[l] + *e;
        *e = p.coefs[f][1][s][c] * x[l] - p.coefs[f][3][s][c] * y + *e1;
        *e1 = p.coefs[f][2][s][c] * x[l] - p.coefs[f][4][s][c] * y;
        x[l] = y;
    }
#endif
}

// Runs the filters f1 then f2 (either may be NbFiltres: none) of every bank on the same input
// x[channel]; out[style][channel] receives each bank's result. Masque for a mono call.
template <bool Masque>
[[gnu::always_inline]] inline void passerBancs(Moteur::Paquets& p, const Masques& m, int f1, int f2,
                                               const double* x,
                                               double (&out)[NB_STYLES][2]) noexcept
{
#if defined(__GNUC__)
    const V4 entree = {x[0], x[1], x[0], x[1]};
    for (int q = 0; q < NB_PAIRES; ++q)
    {
        V4 v = entree;
        if (f1 < BS::NbFiltres && m.paire[f1][q])
            v = biquadPaireV<Masque>(p, m, f1, q, v);
        if (f2 < BS::NbFiltres && m.paire[f2][q])
            v = biquadPaireV<Masque>(p, m, f2, q, v);
        std::memcpy(&out[2 * q][0], &v, sizeof v);
    }
#else
    for (int q = 0; q < NB_PAIRES; ++q)
    {
        double v[4] = {x[0], x[1], x[0], x[1]};
        if (f1 < BS::NbFiltres && m.paire[f1][q])
            biquadPaire<Masque>(p, m, f1, q, v);
        if (f2 < BS::NbFiltres && m.paire[f2][q])
            biquadPaire<Masque>(p, m, f2, q, v);
        std::memcpy(&out[2 * q][0], v, sizeof v);
    }
#endif
}

} // namespace saturateur::bancs
