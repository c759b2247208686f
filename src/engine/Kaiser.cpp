#include "engine/Kaiser.h"

#include <cmath>

namespace saturateur
{

namespace
{

constexpr double TOLERANCE = 1e-17;
// Terms enough for any beta the designs use (the series has converged long before).
constexpr int DERNIER_RANG = 158;

} // namespace

double besselI0(double x) noexcept
{
    double terme = 1.0, somme = 1.0;
    for (int m = 2; m <= DERNIER_RANG; m += 2)
    {
        const double r = x / m;
        terme *= r * r;
        somme += terme;
        if (terme < somme * TOLERANCE)
            break;
    }
    return somme;
}

double fenetreKaiser(double beta, double t) noexcept
{
    if (!(std::fabs(t) <= 1.0))
        return 0.0;
    return besselI0(beta * std::sqrt(std::fmax(0.0, 1.0 - t * t))) / besselI0(beta);
}

} // namespace saturateur
