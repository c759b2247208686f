#include "auto/MesureAnticipee.h"
#include "auto/RechercheDrive.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>

namespace
{

// The search with early measurements on a second thread answers exactly as the plain search,
// on rising, falling and flat curves and targets at both ends.
TEST(MesureAnticipee, MemesReponsesQueLaRechercheSimple)
{
    const std::function<double(double)> courbes[] = {
        [](double x) { return -60.0 + 0.5 * x + 3.0 * std::sin(x / 7.0); },
        [](double x) { return -10.0 - 0.3 * x; },
        [](double x) { return x < 50 ? -40.0 : -20.0; },
        [](double) { return -200.0; },
    };
    for (const auto& courbe : courbes)
        for (double cible : {-70.0, -45.0, -33.3, -25.0, -12.0, 5.0})
        {
            const auto simple = saturateur::chercherDrive(cible, courbe);
            std::atomic<int> appels{0};
            saturateur::MesureAnticipee m(
                [&](double x)
                {
                    ++appels;
                    return courbe(x);
                });
            const auto anticipee = saturateur::chercherDrive(
                cible, [&](double x) { return m.mesurer(x); }, [&](double x) { m.anticiper(x); });
            EXPECT_EQ(anticipee.drive, simple.drive) << cible;
            EXPECT_EQ(anticipee.saturation, simple.saturation) << cible;
            EXPECT_EQ(anticipee.driveMax, simple.driveMax) << cible;
            // Each drive is measured once: at most the fifteen plain calls less the repeated
            // Drive 100, plus the guesses that missed.
            EXPECT_LE(appels.load(), 26);
        }
}

TEST(MesureAnticipee, UneExceptionRevientALAppelant)
{
    saturateur::MesureAnticipee m(
        [](double x) -> double
        {
            if (x > 50)
                throw std::runtime_error("plus de memoire");
            return x;
        });
    m.anticiper(80.0);
    EXPECT_EQ(m.mesurer(20.0), 20.0);
    EXPECT_THROW(m.mesurer(80.0), std::runtime_error);
    EXPECT_THROW(m.mesurer(90.0), std::runtime_error);
}

} // namespace
