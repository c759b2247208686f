#pragma once

// Biquads on several lanes side by side (channels, or dry and wet signals), for the engine's
// per-channel filters: per lane exactly the operations of pasBiquad (Biquad.h), so the same bits.
// Audio thread (inline in the processing loops).

#include "engine/Biquad.h"

#include <cstring>

namespace saturateur::canaux
{

// NC channels side by side; s[0], s[1] hold the two state values of each channel, x the
// channels' samples, replaced by the outputs.
template <int NC> inline void biquad(const Biquad& b, double (&s)[2][2], double (&x)[2]) noexcept
{
    for (int c = 0; c < NC; ++c)
        x[c] = pasBiquad(b, s[0][c], s[1][c], x[c]);
}

#if defined(__GNUC__)
// Both channels in one vector register: the same operations per channel, so the same bits.
typedef double V2 __attribute__((vector_size(16)));

template <> inline void biquad<2>(const Biquad& b, double (&s)[2][2], double (&x)[2]) noexcept
{
    // Built from the two scalars (not loaded as one vector): they were just stored one by one,
    // and a wide load of narrow stores stalls.
    const V2 xv = {x[0], x[1]};
    V2 s0, s1;
    std::memcpy(&s0, s[0], sizeof s0);
    std::memcpy(&s1, s[1], sizeof s1);
    const V2 y = b.b0 * xv + s0;
    s0 = b.b1 * xv - b.a1 * y + s1;
    s1 = b.b2 * xv - b.a2 * y;
    std::memcpy(s[0], &s0, sizeof s0);
    std::memcpy(s[1], &s1, sizeof s1);
    std::memcpy(x, &y, sizeof y);
}
#endif

// Four lanes (two signals of two channels each) side by side; s[v] holds the state value v of
// each lane, x the lanes' samples, replaced by the outputs.
[[gnu::always_inline]] inline void biquad4(const Biquad& b, double (&s)[2][2][2],
                                           double (&x)[2][2]) noexcept
{
#if defined(__GNUC__)
    typedef double V4 __attribute__((vector_size(32)));
    // Built from the four scalars, not loaded as one vector: callers have just stored them
    // one by one, and a wide load of narrow stores stalls.
    const V4 xv = {x[0][0], x[0][1], x[1][0], x[1][1]};
    V4 s0, s1;
    std::memcpy(&s0, s[0], sizeof s0);
    std::memcpy(&s1, s[1], sizeof s1);
    const V4 y = b.b0 * xv + s0;
    s0 = b.b1 * xv - b.a1 * y + s1;
    s1 = b.b2 * xv - b.a2 * y;
    std::memcpy(s[0], &s0, sizeof s0);
    std::memcpy(s[1], &s1, sizeof s1);
    std::memcpy(x, &y, sizeof y);
#else
    for (int sig = 0; sig < 2; ++sig)
        for (int c = 0; c < 2; ++c)
            x[sig][c] = pasBiquad(b, s[0][sig][c], s[1][sig][c], x[sig][c]);
#endif
}

} // namespace saturateur::canaux
