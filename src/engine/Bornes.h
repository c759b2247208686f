#pragma once

// The engine's fixed ranges and thresholds. Pure constants: any thread.

namespace saturateur
{

// The low cut in Hz: at or under its floor nothing is cut; its ceiling.
inline constexpr double COUPE_PLANCHER_HZ = 10.0, COUPE_PLAFOND_HZ = 1000.0;

// The tilt: a shelf pair centred here, 0.06 dB per percent each way (±6 dB at ±100).
inline constexpr double TON_CENTRE_HZ = 1000.0, TON_PENTE_DB = 0.06;

// What each slice cleans from filter states and signals: magnitudes under SEUIL_NUL (far
// below hearing, where denormals start to cost) become 0; a state at SEUIL_EMBALLEMENT or
// beyond, or not finite, has run away and its filter restarts from 0.
inline constexpr double SEUIL_NUL = 1e-30, SEUIL_EMBALLEMENT = 1e15;

} // namespace saturateur
