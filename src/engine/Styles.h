#pragma once

// Style table, static transfer curves and style filter design.
// Pure data and pure functions: callable from any thread.

#include "engine/Biquad.h"

namespace saturateur
{

// The styles, numbered as the Style parameter's choices (and saved projects) number them.
enum Style : int
{
    Warm,
    Tube,
    Tape,
    Crunch,
    Fuzz,
    Bit
};
inline constexpr int NB_STYLES = Bit + 1;

// Names shown for the style numbers 0..5.
inline constexpr const char* NOMS_STYLES[NB_STYLES] = {"Warm",   "Tube", "Tape",
                                                       "Crunch", "Fuzz", "Bit"};

struct Profil
{
    double dbMin;       // drive gain at drive 0 %
    double dbMax;       // drive gain at drive 100 %
    double biaisMilieu; // bias at character 0
    double biaisPair;   // bias at character +100
};

inline constexpr Profil PROFILS[NB_STYLES] = {
    {-34.0, 12.0, 0.6584789484624084, 1.1}, // Warm: tanh(k) = 1/sqrt(3)
    {-31.0, 18.0, 0.25, 0.95},              // Tube
    {-21.0, 16.0, 0.08, 0.6},               // Tape
    {-14.0, 18.0, 0.05, 0.6},               // Crunch
    {-24.0, 30.0, 0.25, 0.9},               // Fuzz
    {0.0, 0.0, 0.0, 0.0},                   // Bit
};

struct Forme
{
    int style = 0;        // 0..5
    double gain = 1.0;    // linear drive gain g
    double biais = 0.0;   // bias k
    double bits = 24.0;   // Bit's resolution (24 for the other styles)
    double rapport = 1.0; // Bit's hold rate over the curve's rate, 0 < rapport <= 1
};

int styleBorne(int style) noexcept;
// Drive percent: NaN -> 25, clamped 0..100.
double driveBorne(double drive) noexcept;
// Character -100..100: NaN -> 0, clamped.
double caractereBorne(double caractere) noexcept;

// Linear drive gain of a style (1 for Bit); drive in percent, already clamped.
double gainDuDrive(int style, double drive) noexcept;
// Bias k; c is the character as a fraction -1..1.
double biaisDuCaractere(int style, double c) noexcept;
// Bit: resolution in bits and hold-rate fraction; d = drive / 100, c = character / 100,
// frequenceCourbe = rate the curve runs at.
double bitsDuBit(double c, double d) noexcept;
double rapportDuBit(double c, double d, double frequenceCourbe) noexcept;

// Shape of a style for a drive (percent), a character (-100..100) and the rate the curve
// runs at (<= 0 stands for 768000 Hz).
Forme forme(int style, double drive, double caractere, double frequence) noexcept;

// The static transfer curve in double precision: y(0) = 0 and slope 1 at 0 for styles
// 0..4; Bit is its quantiser (round half to even onto the step 2^(1 - bits)).
double courbe(const Forme& f, double x) noexcept;

// Audio EQ Cookbook designs at rate fs; f is limited to 0.45 fs; A = 10^(dB / 40).
Biquad plateauBas(double f, double A, double fs) noexcept;
Biquad plateauHaut(double f, double A, double fs) noexcept;
Biquad cloche(double f, double A, double diviseur, double fs) noexcept;
// The exact inverse of b (numerator and denominator swapped, divided by b0).
Biquad inverse(const Biquad& b) noexcept;

// 0 at drive 0 %, 1 from 40 % on (smoothstep).
double dosageDrive(double drive) noexcept;

// The fixed emphasis of a style (identity where unused) and whether each is used.
struct Emphases
{
    Biquad emphase1, emphase2;
    bool actif1 = false, actif2 = false;
};
Emphases emphasesDuStyle(int style, double fs) noexcept;

// The drive-dependent filters of a style (identity where unused or at 0 dB).
struct FiltresDrive
{
    Biquad pre, couleur1, couleur2;
    bool actifPre = false, actifCouleur = false;
};
FiltresDrive filtresDuDrive(int style, double drive, double fs) noexcept;

} // namespace saturateur
