#pragma once

// Style table, static transfer curves and style filter design helpers.
// Pure data and pure functions: callable from any thread.

namespace saturateur
{

inline constexpr int NB_STYLES = 6;

// Names shown for the style numbers 0..5.
inline constexpr const char* NOMS_STYLES[NB_STYLES] = {"Warm",   "Tube", "Tape",
                                                       "Crunch", "Fuzz", "Bit"};

} // namespace saturateur
