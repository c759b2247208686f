#include "engine/Biquad.h"

#include <cmath>
#include <numbers>

namespace saturateur
{

namespace
{

// The analogue prototypes' parameters (shelf centre, gains and Q; high-pass corner and Q).
constexpr double PLATEAU_F0 = 1681.974450955533, PLATEAU_VH = 1.5848647011308556,
                 PLATEAU_VB = 1.2587209302325617, PLATEAU_Q = 0.7071752369554196;
constexpr double PASSE_HAUT_F0 = 38.13547087602444, PASSE_HAUT_Q = 0.5003270373238773;

} // namespace

PonderationK ponderationK(double fs) noexcept
{
    PonderationK k;
    {
        const double K = std::tan(std::numbers::pi * PLATEAU_F0 / fs);
        const double q = PLATEAU_Q, vh = PLATEAU_VH, vb = PLATEAU_VB;
        const double a0 = 1.0 + K / q + K * K;
        k.plateau = {(vh + vb * K / q + K * K) / a0, 2.0 * (K * K - vh) / a0,
                     (vh - vb * K / q + K * K) / a0, 2.0 * (K * K - 1.0) / a0,
                     (1.0 - K / q + K * K) / a0};
    }
    {
        const double K = std::tan(std::numbers::pi * PASSE_HAUT_F0 / fs);
        const double q = PASSE_HAUT_Q;
        const double a0 = 1.0 + K / q + K * K;
        k.passeHaut = {1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / q + K * K) / a0};
    }
    return k;
}

PonderationK ponderationKPubliee48k() noexcept
{
    return {{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
             0.73248077421585},
            {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621}};
}

} // namespace saturateur
