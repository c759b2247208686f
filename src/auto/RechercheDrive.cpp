#include "RechercheDrive.h"

#include <cmath>

namespace saturateur
{

RechercheDrive chercherDrive(double cible, const std::function<double(double)>& mesure)
{
    RechercheDrive r;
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
        double lo = 0.0, hi = 100.0;
        for (int i = 0; i < 11; ++i)
        {
            const double milieu = (lo + hi) / 2.0;
            const double v = mesure(milieu);
            // On a falling curve a value that cannot be ordered counts as reaching the target.
            const bool versLeHaut = montante ? v < cible : !(v < cible);
            (versLeHaut ? lo : hi) = milieu;
        }
        r.drive = std::round((lo + hi) / 2.0 * 2.0) / 2.0; // nearest 0.5, halves away from 0
    }
    r.saturation = mesure(r.drive);
    return r;
}

} // namespace saturateur
