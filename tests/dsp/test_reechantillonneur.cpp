/*
 * Feeds constants, noise and sines through a rational resampler and checks its output count,
 * delay, gain and alias rejection. Each test calls preparer with the up and down factors before
 * traiter, which keeps its history between calls and appends its results to the caller's vector.
 * Output d stands for input time d * down / up, and it comes out only once the input 32 samples
 * after that time has been read. The expected counts, the skipped first outputs and the sine
 * references all rest on that timing.
 */
#include "analysis/Reechantillonneur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{

using tolvren::Reechantillonneur;

std::vector<float> sinus(int n, double frequence, double fs, double amplitude = 0.5)
{
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequence * i / fs));
    return x;
}

TEST(Reechantillonneur, CompteDeSortie160Sur147)
{
    Reechantillonneur r;
    r.preparer(160, 147, 0);
    const std::vector<float> x(147000, 0.25f);
    std::vector<float> y;
    r.traiter(x.data(), static_cast<int>(x.size()), y);
    // Output d needs input floor(d * 147 / 160) + 32 and the last input is 146999, so d * 147 must
    // stay below 146968 * 160. The last such d is 159965, hence 159966 outputs.
    EXPECT_EQ(y.size(), 159966u);
    // 160 phases of 64 coefficients each.
    EXPECT_EQ(r.table.size(), 10240u);
}

TEST(Reechantillonneur, IdentiteRetardeeDe32)
{
    Reechantillonneur r;
    r.preparer(1, 1, 0);
    std::mt19937 alea(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> x(1000);
    for (float& v : x)
        v = u(alea);

    std::vector<float> y;
    for (int i = 0; i < static_cast<int>(x.size()); ++i)
    {
        // y is not cleared between calls, so its size is the running total: still 0 at i = 31,
        // then 1 at i = 32.
        r.traiter(&x[i], 1, y);
        // Output d appears exactly when input d + 32 has been consumed.
        ASSERT_EQ(static_cast<int>(y.size()), std::max(0, i + 1 - 32));
    }
    for (size_t d = 0; d < y.size(); ++d)
        ASSERT_NEAR(y[d], x[d], 1e-6) << "d = " << d;
}

TEST(Reechantillonneur, ContinuUnitaireDansChaquePhase)
{
    const int rapports[][2] = {{160, 147}, {3, 4}, {147, 160}, {2, 1}, {1, 4}};
    for (const auto& rp : rapports)
    {
        Reechantillonneur r;
        r.preparer(rp[0], rp[1], 0);
        const std::vector<float> x(20000, 1.0f);
        std::vector<float> y;
        r.traiter(x.data(), static_cast<int>(x.size()), y);
        // Each phase has its own coefficients, so each needs its own unit-gain check. The two
        // factors of a pair are coprime, so d * down modulo up reaches every phase: for 3/4 it
        // runs 0, 1, 2.
        std::vector<bool> vue(rp[0], false);
        for (size_t d = 0; d < y.size(); ++d)
        {
            // Once the 64-sample history is full of ones (output time at least 32 inputs in).
            if (static_cast<long long>(d) * rp[1] / rp[0] < 32)
                continue;
            ASSERT_NEAR(y[d], 1.0f, 2e-6f) << rp[0] << "/" << rp[1] << " d = " << d;
            vue[static_cast<long long>(d) * rp[1] % rp[0]] = true;
        }
        for (int p = 0; p < rp[0]; ++p)
            EXPECT_TRUE(vue[p]) << "phase " << p << " never used";
    }
}

TEST(Reechantillonneur, AppelsSuccessifsCommeUnSeul)
{
    const std::vector<float> x = sinus(30000, 997.0, 44100.0);
    Reechantillonneur entier, morceaux;
    entier.preparer(160, 147, 0);
    morceaux.preparer(160, 147, 0);
    std::vector<float> a, b;
    entier.traiter(x.data(), static_cast<int>(x.size()), a);
    std::mt19937 alea(3);
    std::uniform_int_distribution<int> taille(0, 700);
    for (int pos = 0; pos < static_cast<int>(x.size());)
    {
        // Sizes start at 0, so empty blocks are exercised too and must leave the state untouched.
        const int n = std::min(taille(alea), static_cast<int>(x.size()) - pos);
        morceaux.traiter(x.data() + pos, n, b);
        pos += n;
    }
    // Exact equality: where the blocks are cut may not change even the last bit.
    ASSERT_EQ(a, b);
}

// Band-limited reference: output d is the continuous sine at input time d * down / up.
TEST(Reechantillonneur, SinusAuNouveauTaux)
{
    struct Cas
    {
        int haut, bas;
        double fsEntree, frequence;
    };
    const Cas cas[] = {{160, 147, 44100.0, 1000.0},
                       {160, 147, 44100.0, 15000.0},
                       {3, 4, 32000.0, 5000.0},
                       {1, 2, 96000.0, 7000.0}};
    for (const Cas& c : cas)
    {
        Reechantillonneur r;
        r.preparer(c.haut, c.bas, 0);
        const std::vector<float> x = sinus(20000, c.frequence, c.fsEntree);
        std::vector<float> y;
        r.traiter(x.data(), static_cast<int>(x.size()), y);
        const double fsSortie = c.fsEntree * c.haut / c.bas;
        double pire = 0.0;
        // The first 200 outputs are skipped because they still mix in the empty history before the
        // first input.
        for (size_t d = 200; d < y.size(); ++d)
        {
            const double attendu =
                0.5 * std::sin(2.0 * std::numbers::pi * c.frequence * d / fsSortie);
            pire = std::max(pire, std::abs(y[d] - attendu));
        }
        EXPECT_LT(pire, 1e-4) << c.haut << "/" << c.bas << " at " << c.frequence << " Hz";
    }
}

// Going down, a tone above the new Nyquist frequency must not fold back.
TEST(Reechantillonneur, RepliementAttenue)
{
    Reechantillonneur r;
    r.preparer(3, 4, 0); // 32 kHz to 24 kHz
    // 14 kHz is valid at 32 kHz but would fold to 10 kHz at 24 kHz. With amplitude 1 the input RMS
    // is sqrt(0.5), the reference of the final ratio.
    const std::vector<float> x = sinus(32000, 14000.0, 32000.0, 1.0);
    std::vector<float> y;
    r.traiter(x.data(), static_cast<int>(x.size()), y);
    double energie = 0.0;
    for (size_t d = 500; d < y.size(); ++d)
        energie += static_cast<double>(y[d]) * y[d];
    const double rms = std::sqrt(energie / (y.size() - 500));
    EXPECT_LT(20.0 * std::log10(rms / std::sqrt(0.5)), -70.0);
}

} // namespace
