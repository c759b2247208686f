#pragma once

#include "analysis/Passage.h"

namespace saturateur
{

// How much a setting saturates the passage: runs a fresh engine (4x oversampling, tone and
// character 0, mix 100 %, auto gain off) over the whole passage as one stream and returns the
// level in dB of the band-limited added energy over the dry energy, or -200 when either is zero.
// Only the first two channels are used. Auto-setting worker thread; throws std::bad_alloc.
double saturationMesuree(const tolvren::Passage& passage, double sampleRate, int style,
                         double drive, double coupeBas);

} // namespace saturateur
