#pragma once

#include "engine/Reglages.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

// Builds the per-block settings snapshot from the eight raw parameter values (host order).
// Audio thread; pure. Style rounds halves to even; the others round halves away from zero,
// Drive and Output on a 0.1 grid. NaN is left for the engine to replace, except for the style,
// which has to become an integer here.
inline saturateur::Reglages instantane(const float (&v)[8]) noexcept
{
    auto dixiemes = [](float x) { return std::round(x / 0.1f) * 0.1f; };

    saturateur::Reglages r;
    const float style = std::isnan(v[0]) ? 0.0f : std::clamp(v[0], 0.0f, 5.0f);
    r.style = std::clamp(static_cast<int>(std::nearbyint(style)), 0, 5);
    r.drive = dixiemes(v[1]);
    r.ton = std::round(v[2]);
    r.caractere = std::round(v[3]);
    r.coupeBas = std::round(v[4]);
    r.mix = std::round(v[5]);
    r.sortie = dixiemes(v[6]);
    r.autoGain = v[7] > 0.5f;
    return r;
}

} // namespace velmora
