#include "auto/RechercheDrive.h"

#include <cmath>

namespace saturateur
{

namespace
{
double arrondiDemi(double x)
{
    return std::round(x * 2.0) / 2.0;
} // halves away from 0

constexpr int ETAPES = 11; // bisection steps: a bracket of 100 / 2048

// After `restants` more halvings of [lo, hi] the answer is the rounded midpoint of one of its
// dyadic sub-brackets, so it lies between the rounded midpoints of the first and the last of
// them (the rounding is monotonic; every value here is exact in binary). When those agree,
// no further measurement can change it: `reponse` receives it.
bool reponseConnue(double lo, double hi, int restants, double& reponse)
{
    const double demi = (hi - lo) / std::ldexp(1.0, restants + 1);
    reponse = arrondiDemi(lo + demi);
    return reponse == arrondiDemi(hi - demi);
}
} // namespace

RechercheDrive chercherDrive(double cible, const std::function<double(double)>& mesure,
                             const std::function<void(double)>& anticiper)
{
    auto prevoir = [&](double x)
    {
        if (anticiper)
            anticiper(x);
    };
    RechercheDrive r;
    prevoir(0.0); // needed unless even Drive 100 falls short
    const double s100 = mesure(100.0);
    if (cible > s100)
    {
        r.drive = 100.0;
        r.saturation = s100;
        r.driveMax = true;
        return r;
    }

    const double s0 = mesure(0.0);
    const double a100 = mesure(100.0);
    const bool montante = s0 <= a100;
    bool bout = true;
    if (montante && s0 >= cible)
        r.drive = 0.0;
    else if (montante && cible >= a100)
        r.drive = 100.0;
    else if (!montante && cible >= s0)
        r.drive = 0.0;
    else if (!montante && a100 >= cible)
        r.drive = 100.0;
    else
        bout = false;

    if (!bout)
    {
        double lo = 0.0, hi = 100.0, sLo = s0, sHi = a100;
        for (int i = 0;; ++i)
        {
            // Stop as soon as the remaining steps can no longer change the rounded answer.
            double fin = 0.0;
            if (reponseConnue(lo, hi, ETAPES - i, fin))
            {
                r.drive = fin;
                break;
            }
            const double milieu = (lo + hi) / 2.0;
            // Guess the side of the crossing from the line through the bracket's ends, and
            // have the next value on that side started while this one is measured: the next
            // midpoint, or the final reading when that bracket settles the answer.
            const double pente = sHi - sLo;
            const double croisement = std::isfinite(pente) && pente != 0.0
                                          ? lo + (cible - sLo) / pente * (hi - lo)
                                          : milieu;
            const bool hautProbable = croisement > milieu;
            const double suivantLo = hautProbable ? milieu : lo;
            const double suivantHi = hautProbable ? hi : milieu;
            double finProbable = 0.0;
            prevoir(reponseConnue(suivantLo, suivantHi, ETAPES - i - 1, finProbable)
                        ? finProbable
                        : (suivantLo + suivantHi) / 2.0);

            const double v = mesure(milieu);
            // On a falling curve a value that cannot be ordered counts as reaching the target.
            const bool versLeHaut = montante ? v < cible : !(v < cible);
            (versLeHaut ? lo : hi) = milieu;
            (versLeHaut ? sLo : sHi) = v;
        }
    }
    r.saturation = mesure(r.drive);
    return r;
}

} // namespace saturateur
