// The filter and window maths the engine and the analysis share, against independent
// references: the standard library's Bessel function, the K-weighting coefficients BS.1770
// publishes for 48 kHz and its 997 Hz calibration, and a biquad run in direct form I.
#include "engine/Biquad.h"
#include "engine/BiquadsCanaux.h"
#include "engine/Kaiser.h"

#include "ReponseBiquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

using namespace saturateur;
using essai::gainDb;

TEST(MathsPartagees, BesselI0EtFenetreKaiser)
{
    for (double x : {0.0, 0.5, 1.0, 3.0, 7.85726, 10.0, 16.0, 25.0, 40.0})
        EXPECT_NEAR(besselI0(x) / std::cyl_bessel_i(0.0, x), 1.0, 1e-14) << "x = " << x;

    const double beta = 7.85726;
    EXPECT_DOUBLE_EQ(fenetreKaiser(beta, 0.0), 1.0);
    EXPECT_NEAR(fenetreKaiser(beta, 1.0) * std::cyl_bessel_i(0.0, beta), 1.0, 1e-14);
    EXPECT_EQ(fenetreKaiser(beta, 1.5), 0.0);
    EXPECT_EQ(fenetreKaiser(beta, std::nan("")), 0.0);
    for (double t : {0.1, 0.4, 0.9})
        EXPECT_EQ(fenetreKaiser(beta, t), fenetreKaiser(beta, -t));
}

TEST(MathsPartagees, PonderationK)
{
    // The design at 48 kHz is the published filter, to the digits published.
    const PonderationK concue = ponderationK(48000.0), publiee = ponderationKPubliee48k();
    const Biquad* paires[2][2] = {{&concue.plateau, &publiee.plateau},
                                  {&concue.passeHaut, &publiee.passeHaut}};
    for (const auto& p : paires)
    {
        EXPECT_NEAR(p[0]->b0, p[1]->b0, 1e-13);
        EXPECT_NEAR(p[0]->b1, p[1]->b1, 1e-13);
        EXPECT_NEAR(p[0]->b2, p[1]->b2, 1e-13);
        EXPECT_NEAR(p[0]->a1, p[1]->a1, 1e-13);
        EXPECT_NEAR(p[0]->a2, p[1]->a2, 1e-13);
    }
    // At every rate: +0.691 dB at 997 Hz (what the standard's -0.691 offset cancels; the
    // prototypes, matched at 48 kHz, drift by up to 0.03 dB at 192 kHz), the shelf's +4 dB at
    // the top, the high-pass well down at 20 Hz.
    for (double fs : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        const PonderationK k = ponderationK(fs);
        const double a997 = gainDb(k.plateau, 997.0, fs) + gainDb(k.passeHaut, 997.0, fs);
        EXPECT_NEAR(a997, 0.691, fs <= 48000.0 ? 0.005 : 0.03) << fs;
        EXPECT_NEAR(gainDb(k.plateau, 16000.0, fs), 4.0, 0.1) << fs;
        EXPECT_LT(gainDb(k.passeHaut, 20.0, fs), -6.0) << fs;
    }
}

TEST(MathsPartagees, BiquadSurVoiesCommeLaFormeDirecte)
{
    const Biquad b = ponderationK(44100.0).plateau;
    std::mt19937 alea(1770);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    double s1[2] = {}, s2[2][2] = {}, s4[2][2][2] = {};
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0; // direct form I reference
    for (int i = 0; i < 4096; ++i)
    {
        const double x = u(alea);
        const double seul = pasBiquad(b, s1[0], s1[1], x);

        const double reference = b.b0 * x + b.b1 * x1 + b.b2 * x2 - b.a1 * y1 - b.a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = reference;
        ASSERT_NEAR(seul, reference, 1e-12) << i;

        // Every lane of the vector forms does exactly the scalar step's operations.
        double deux[2] = {x, x};
        canaux::biquad<2>(b, s2, deux);
        double quatre[2][2] = {{x, x}, {x, x}};
        canaux::biquad4(b, s4, quatre);
        ASSERT_EQ(deux[0], seul);
        ASSERT_EQ(deux[1], seul);
        for (const auto& signal : quatre)
            for (double v : signal)
                ASSERT_EQ(v, seul);
    }
}
