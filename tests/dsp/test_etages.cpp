// Half-band oversampling stages against a direct-form double-precision FIR.
#include "engine/Moteur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

using saturateur::Moteur;

namespace
{

// One stage design to test: k gives k + 1 stored taps and a filter of 4k + 3, so 44 means 45
// stored and 179 in all; attenuation is in dB.
struct CasEtage
{
    int k;
    double attenuation;
};
// Keep k at 48 or below when adding a case: GainContinuUn checks 200 samples from 4k + 4 on, so at
// 49 its loop would be empty.
const CasEtage ETAGES[] = {{44, 125.0}, {9, 130.0}, {6, 140.0}, {5, 145.0}};

// The whole 4K + 3 tap half-band rebuilt from the stored taps: even taps coefs / 2,
// centre 0.5, odd taps 0.
std::vector<double> filtreComplet(const Moteur::Etage& e)
{
    const int n = 4 * e.k + 3;
    std::vector<double> h(static_cast<size_t>(n), 0.0);
    for (int m = 0; m <= e.k; ++m)
    {
        // Stored taps carry the factor 2 that makes up for zero-stuffing, hence the halving. With
        // k = 44, m = 0 fills indices 0 and 178, and m = 44 fills 88 and 90, either side of the
        // centre at 89.
        h[static_cast<size_t>(2 * m)] = e.coefs[static_cast<size_t>(m)] / 2.0;
        h[static_cast<size_t>(n - 1 - 2 * m)] = e.coefs[static_cast<size_t>(m)] / 2.0;
    }
    h[static_cast<size_t>(2 * e.k + 1)] = 0.5;
    return h;
}

// Causal convolution cut to the length of x: samples before the start count as zero, as in a stage
// with empty history, and the tail is dropped.
std::vector<double> convoluer(const std::vector<double>& x, const std::vector<double>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (size_t i = 0; i < x.size(); ++i)
        for (size_t j = 0; j < h.size() && j <= i; ++j)
            y[i] += h[j] * x[i - j];
    return y;
}

// Uniform noise in -1..1; the fixed seed makes a failure repeatable.
std::vector<float> bruit(size_t n, unsigned graine)
{
    std::mt19937 alea(graine);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x)
        v = d(alea);
    return x;
}

} // namespace

TEST(Etages, MonteeEtDescenteContreFirDirect)
{
    for (const CasEtage& cas : ETAGES)
    {
        Moteur::Etage e;
        e.concevoir(cas.k, cas.attenuation);
        const std::vector<double> h = filtreComplet(e);
        const size_t n = 600;
        const std::vector<float> x = bruit(n, 42u + static_cast<unsigned>(cas.k));

        // Up: zero-stuffing times 2, then the FIR. Run in uneven pieces.
        std::vector<float> haut(2 * n);
        // Piece lengths run 1, 6, 11, ... 41, 9, 14, ..., so the history has to carry over between
        // calls of many sizes. The output offset is doubled because each input gives two outputs.
        for (size_t debut = 0, pas = 1; debut < n; debut += pas, pas = pas % 37 + 5)
        {
            const size_t m = std::min(pas, n - debut);
            e.monter(0, x.data() + debut, haut.data() + 2 * debut, static_cast<int>(m));
        }
        std::vector<double> bourre(2 * n, 0.0);
        for (size_t i = 0; i < n; ++i)
            bourre[2 * i] = 2.0 * x[i];
        const std::vector<double> refHaut = convoluer(bourre, h);
        for (size_t i = 0; i < 2 * n; ++i)
            ASSERT_NEAR(haut[i], refHaut[i], 2e-6) << cas.k << ' ' << i;

        // Down: the FIR, then every other sample, on channel 1 (its own state).
        const std::vector<float> v = bruit(2 * n, 99u + static_cast<unsigned>(cas.k));
        std::vector<float> bas(n);
        // Lengths run from 3 to 29, then restart at 1. The count passed to descendre is in output
        // samples, so each call reads twice as many inputs.
        for (size_t debut = 0, pas = 3; debut < n; debut += pas, pas = pas % 29 + 1)
        {
            const size_t m = std::min(pas, n - debut);
            e.descendre(1, v.data() + 2 * debut, bas.data() + debut, static_cast<int>(m));
        }
        const std::vector<double> refBas = convoluer(std::vector<double>(v.begin(), v.end()), h);
        for (size_t i = 0; i < n; ++i)
            ASSERT_NEAR(bas[i], refBas[2 * i], 2e-6) << cas.k << ' ' << i;
    }
}

TEST(Etages, GainContinuUn)
{
    for (const CasEtage& cas : ETAGES)
    {
        Moteur::Etage e;
        e.concevoir(cas.k, cas.attenuation);
        double somme = 0.0;
        for (float c : e.coefs)
            somme += c;
        // The stored half of the symmetric taps sums to 0.5, so both halves give the even outputs
        // unity gain. The tolerance grows with the tap count to allow for float rounding.
        EXPECT_NEAR(2.0 * somme, 1.0, 4e-7 * e.coefs.size());

        std::vector<float> un(200, 1.0f), haut(400), bas(200);
        e.monter(0, un.data(), haut.data(), 200);
        e.descendre(0, haut.data(), bas.data(), 200);
        std::vector<float> hautDirect(400), basDirect(200);
        // The direct forms run on the same stage and channel, so the history left by the block
        // forms must go first or the outputs could not match from sample 0.
        e.remettreAZero();
        e.monterDirect(0, un.data(), hautDirect.data(), 200);
        e.descendreDirect(0, hautDirect.data(), basDirect.data(), 200);
        EXPECT_EQ(haut, hautDirect);
        EXPECT_EQ(bas, basDirect);
        // Going up settles after 2k + 1 inputs and coming down needs as many again, so from 4k + 4
        // (180 for k = 44) the windows hold only ones and the result must be exact.
        for (int i = 4 * cas.k + 4; i < 200; ++i)
        {
            EXPECT_EQ(haut[2 * i], 1.0f);
            EXPECT_EQ(haut[2 * i + 1], 1.0f);
            EXPECT_EQ(bas[i], 1.0f);
        }
    }
}

TEST(Etages, ReponseImpulsionnelleEtage0)
{
    Moteur::Etage e;
    e.concevoir(44, 125.0);
    ASSERT_EQ(e.coefs.size(), 45u);
    std::vector<float> x(200, 0.0f), y(400);
    x[0] = 1.0f;
    e.monter(0, x.data(), y.data(), 200);
    for (int i = 0; i < 200; ++i)
    {
        // The centre tap, 0.5 times 2, sits at output 89 = 2 * 44 + 1, so the odd outputs are a
        // pure delay of 44 inputs.
        EXPECT_EQ(y[2 * i + 1], i == 44 ? 1.0f : 0.0f) << i;
        // Even outputs: the 90 taps, symmetric, then nothing.
        const float attendu = i < 45 ? e.coefs[static_cast<size_t>(i)]
                                     : (i < 90 ? e.coefs[static_cast<size_t>(89 - i)] : 0.0f);
        EXPECT_EQ(y[2 * i], attendu) << i;
    }
    // Windows: 2K + 1 (odd inputs: K + 1) samples of history, then room for a block.
    EXPECT_EQ(e.etats[0].montee.size(), 89u + Moteur::Etage::MAX_BLOC);
    EXPECT_EQ(e.etats[0].impaires.size(), 45u + Moteur::Etage::MAX_BLOC);
}

// The design meets its stopband: above the half-band transition the response stays
// under the design attenuation (less the float rounding of the stored taps).
TEST(Etages, AttenuationEnBandeCoupee)
{
    for (const CasEtage& cas : ETAGES)
    {
        Moteur::Etage e;
        e.concevoir(cas.k, cas.attenuation);
        const std::vector<double> h = filtreComplet(e);
        const double n = static_cast<double>(h.size());
        // Kaiser's estimate of the transition width, in cycles per sample.
        const double largeur =
            (cas.attenuation - 7.95) / (2.285 * (n - 1)) / (2.0 * std::numbers::pi);
        // A floor well below any expected response; the scan only raises it.
        double pire = -400.0;
        // For k = 44 the width is about 0.0458, so the scan starts near 0.2752 and runs to Nyquist
        // at 0.5.
        for (double f = 0.25 + 0.55 * largeur; f <= 0.5; f += 0.0005)
        {
            std::complex<double> s = 0.0;
            for (size_t j = 0; j < h.size(); ++j)
                s += h[j] * std::polar(1.0, -2.0 * std::numbers::pi * f * static_cast<double>(j));
            pire = std::max(pire, 20.0 * std::log10(std::abs(s)));
        }
        // The cap at 125 dB allows for the float taps, so all four cases are held to -122 dB.
        EXPECT_LT(pire, -std::min(cas.attenuation, 125.0) + 3.0) << cas.k;
        // Passband: flat to within 1e-5 dB below the transition.
        std::complex<double> s = 0.0;
        // This mirrors the first stopband frequency about 0.25, where a half-band's two responses
        // sum to 1. A leak of -122 dB there shifts the gain here by about 7e-6 dB, just inside the
        // limit.
        const double fp = 0.25 - 0.55 * largeur;
        for (size_t j = 0; j < h.size(); ++j)
            s += h[j] * std::polar(1.0, -2.0 * std::numbers::pi * fp * static_cast<double>(j));
        EXPECT_NEAR(20.0 * std::log10(std::abs(s)), 0.0, 1e-5) << cas.k;
    }
}

// The block forms compute the same sums in the same order: same bits, same states.
TEST(Etages, FormesParBlocIdentiquesAuxFormesDirectes)
{
    for (const CasEtage& cas : ETAGES)
    {
        Moteur::Etage bloc, direct;
        bloc.concevoir(cas.k, cas.attenuation);
        direct.concevoir(cas.k, cas.attenuation);
        const std::vector<float> x = bruit(3000, 5u);
        std::vector<float> a(6000), b(6000), c(3000), d(3000);
        size_t debut = 0;
        // The lengths add up to 3000, which the assertion after the loop confirms. Short calls
        // return after the 700 to check the history a long one leaves.
        for (int pas : {1, 2, 3, 8, 9, 16, 31, 64, 100, 700, 1, 5, 600, 1460})
        {
            const size_t m = std::min<size_t>(static_cast<size_t>(pas), x.size() - debut);
            bloc.monter(0, x.data() + debut, a.data() + 2 * debut, static_cast<int>(m));
            direct.monterDirect(0, x.data() + debut, b.data() + 2 * debut, static_cast<int>(m));
            // Each stage comes down from its own upsampled signal, on the other channel, so the
            // two paths share no data.
            bloc.descendre(1, a.data() + 2 * debut, c.data() + debut, static_cast<int>(m));
            direct.descendreDirect(1, b.data() + 2 * debut, d.data() + debut, static_cast<int>(m));
            debut += m;
        }
        ASSERT_EQ(debut, x.size());
        EXPECT_EQ(a, b) << cas.k;
        EXPECT_EQ(c, d) << cas.k;
        for (int canal = 0; canal < 2; ++canal)
        {
            // The histories (the rest of each window is scratch).
            const size_t L = static_cast<size_t>(2 * cas.k + 1), M = static_cast<size_t>(cas.k + 1);
            // Copies the first t samples, the part of a window that the next call depends on.
            auto histoireDe = [](const std::vector<float>& v, size_t t)
            { return std::vector<float>(v.begin(), v.begin() + static_cast<long>(t)); };
            EXPECT_EQ(histoireDe(bloc.etats[canal].montee, L),
                      histoireDe(direct.etats[canal].montee, L));
            EXPECT_EQ(histoireDe(bloc.etats[canal].descente, L),
                      histoireDe(direct.etats[canal].descente, L));
            EXPECT_EQ(histoireDe(bloc.etats[canal].impaires, M),
                      histoireDe(direct.etats[canal].impaires, M));
        }
    }
}
