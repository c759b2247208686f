#pragma once

#include <array>

namespace tolvren
{

// Powers, ratios and the peak are raised to at least this before their logarithm.
inline constexpr double PLANCHER = 1e-20;
// What the floor gives: a loudness or a peak there means digital silence.
inline constexpr double LUFS_DU_SILENCE = -200.691; // 10 log10(PLANCHER) - 0.691
inline constexpr double CRETE_DU_SILENCE = -400.0;  // 20 log10(PLANCHER)
inline constexpr double PART_NULLE = -200.0;        // 10 log10(PLANCHER): a share of nothing

// What the analyser measured on a passage. Levels are in dB; a "share" is 10 log10 of a ratio
// whose value is first raised to at least PLANCHER (0 / 0 stays NaN).
// Bands (Hz): 0 = 20-60, 1 = 60-150, 2 = 150-400, 3 = 400-2000, 4 = 2000-6000, 5 = 6000-14000.
struct Mesures
{
    bool valide = false;     // at least one momentary block and a finite integrated loudness
    double duree = 0.0;      // seconds fed, at the analysis rate
    bool stereo = false;     // two channels with some side energy
    double integree = 0.0;   // integrated loudness, LUFS (-inf when everything is gated out)
    double courtTerme = 0.0; // last short-term block, LUFS
    double momentanee = 0.0; // last momentary block, LUFS
    double crete = 0.0;      // interpolated peak, dBFS (-400 for digital silence)
    double plr = 0.0;        // crete - integree
    double lra = 0.0;        // loudness range, LU (NaN with fewer than 5 gated short-term blocks)
    double largeur = 0.0;    // share of side over mid energy (-inf unless stereo)
    double correlation = 0.0;
    bool bandesValides = false;
    std::array<double, 6> bandes{}; // share of each band in the six-band total, at least -40
    bool spectreValide = false;
    double stereoGraves = 0.0;  // side over mid in 20-150 Hz (-40 with one channel)
    double partBasMedium = 0.0; // share of 200-500 Hz in the whole spectrum
    double partPresence = 0.0;  // share of 2-5 kHz in the whole spectrum
    bool stereoBandesValides = false;
    std::array<double, 6> stereoBandes{}; // side over mid per band, at least -60
};

} // namespace tolvren
