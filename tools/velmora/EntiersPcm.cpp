#include "EntiersPcm.h"

#include <cmath>

namespace velmora::cli
{

void versEntiersPcm(const float* x, std::int32_t* sortie, std::size_t n, int bits) noexcept
{
    const double echelle = std::ldexp(1.0, bits - 1);
    const double bas = -echelle, haut = echelle - 1.0;
    const int decalage = 32 - bits;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double v = static_cast<double>(x[i]) * echelle;
        // Clipped before rounding: the bounds are whole, so the result stays within them.
        const double borne = std::isnan(v) ? 0.0 : (v < bas ? bas : (v > haut ? haut : v));
        const auto q = static_cast<std::int64_t>(std::nearbyint(borne));
        sortie[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(q) << decalage);
    }
}

} // namespace velmora::cli
