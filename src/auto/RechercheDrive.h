#pragma once

#include <functional>

namespace saturateur
{

struct RechercheDrive
{
    double drive = 0.0;         // 0..100, a multiple of 0.5
    double saturation = -200.0; // measured saturation at that drive, dB
    bool driveMax = false;      // even Drive 100 stays under the target
};

// Finds the Drive whose measured saturation mesure(drive) reaches the target: Drive 100 when
// even that stays under it; otherwise the ends are checked and an eleven-step bisection runs on
// a rising or a falling curve, rounded to 0.5; it stops early once the remaining steps cannot
// change the rounded answer (the answer is the same). mesure is called at most fifteen times.
// anticiper, when given, is told which drive will most likely be measured next, so that it can
// start it early; it never changes the answer.
RechercheDrive chercherDrive(double cible, const std::function<double(double)>& mesure,
                             const std::function<void(double)>& anticiper = {});

} // namespace saturateur
