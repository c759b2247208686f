// The engine's branch-free logarithm and exponential (auto gain) against the library's.
#include "engine/LogExpDouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// Distance in units in the last place of the reference.
double ulps(double a, double ref)
{
    return std::fabs(a - ref) / (std::nextafter(std::fabs(ref), INFINITY) - std::fabs(ref));
}

} // namespace

TEST(LogExpRapides, UneUniteDuDernierRangAuPlus)
{
    using namespace saturateur::rapide;
    double pireLog = 0.0, pireExp = 0.0;
    // The auto gain takes logarithms of loudness ratios inside its clamp, 0.25..251, but any
    // normal positive number works.
    for (double x = 1e-300; x < 1e300; x *= 1.0001371)
        if (x != 1.0)
            pireLog = std::max(pireLog, ulps(logRapide(x), std::log(x)));
    for (double x = -700.0; x < 700.0; x += 0.0007131)
        pireExp = std::max(pireExp, ulps(expRapide(x), std::exp(x)));
    EXPECT_LE(pireLog, 1.0);
    EXPECT_LE(pireExp, 1.0);
    EXPECT_EQ(logRapide(1.0), 0.0);
    EXPECT_EQ(expRapide(0.0), 1.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(logRapide(nan)));
    EXPECT_TRUE(std::isnan(expRapide(nan)));
    EXPECT_EQ(expRapide(1e9), expRapide(700.0));
}
