#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::cli
{

// Float samples to `bits`-bit PCM (8 to 32) by one scale for both signs, 2^(bits - 1), the
// scale the readers divide by: a sample read from a PCM file of this depth or less comes back as
// the same integer, so a render at Mix 0 nulls against its input. Rounded to the nearest (ties
// to even), clipped to [-2^(bits - 1), 2^(bits - 1) - 1] (+1.0 is clipped by one step, -1.0 is
// exact); NaN gives 0. Each result is placed in the top `bits` of a 32-bit integer, the form the
// framework's writers take (at 8 bits the WAV writer then adds its unsigned offset of 128).
// Any thread; pure.
void versEntiersPcm(const float* x, std::int32_t* sortie, std::size_t n, int bits) noexcept;

} // namespace velmora::cli
