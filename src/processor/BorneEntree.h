#pragma once

#include <cstddef>

namespace velmora
{

// Every input sample is held within +-BORNE_ENTREE where it enters the processor: 2^16,
// +96.3 dBFS. No real signal comes near it (fixed-point sources stop at 1, hot float mixes at a
// few times that), so real material passes unchanged, bit for bit. A larger or infinite sample
// is a fault upstream; held here, the engine stays far inside its number ranges (its curves run
// in single precision: Fuzz's cube overflows above about 7e12, Tape's and Tube's squares above
// 1.8e19) and its states stay far under the 1e15 at which its cleaning restarts a filter, so
// they forget such a sample as they forget any loud one, within seconds (Tube's level-following
// bias, the slowest, in about 2.5 s).
inline constexpr float BORNE_ENTREE = 65536.0f;

// Audio thread; pure. NaN is left as it is (the engine's cleaning takes it out).
inline void bornerEntree(float* x, std::size_t n) noexcept
{
    for (std::size_t i = 0; i < n; ++i)
    {
        const float v = x[i];
        x[i] = v > BORNE_ENTREE ? BORNE_ENTREE : (v < -BORNE_ENTREE ? -BORNE_ENTREE : v);
    }
}

} // namespace velmora
