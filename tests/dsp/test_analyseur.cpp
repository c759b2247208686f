/*
 * Checks the analyser's loudness, peak, spectrum and stereo figures against values worked out in
 * advance for generated signals. Signals are held as one float vector per channel and go through a
 * helper that prepares a fresh analyser, feeds it in one call and returns the record, so no state
 * passes from one measurement to the next. Three tests also use the object directly: one feeds the
 * same noise in pieces, one reads the settings that preparation chooses for a sample rate, and one
 * calls the transform by itself.
 */
#include "analysis/Analyseur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{

using tolvren::Analyseur;
using tolvren::Mesures;

using Canaux = std::vector<std::vector<float>>;

// The order matters: preparer sets the rate and channel count, ajouter takes the samples, mesures
// reads the result. A mono passage hands over a null second pointer. The sample count comes from
// channel 0, so c needs at least one channel, and a second one must be as long.
Mesures analyser(const Canaux& c, double fs)
{
    Analyseur a;
    a.preparer(fs, static_cast<int>(c.size()));
    a.ajouter(c[0].data(), c.size() > 1 ? c[1].data() : nullptr, static_cast<int>(c[0].size()));
    return a.mesures();
}

// A 1 kHz sine whose level (dBFS, peak) changes by segments of (level, seconds), phase
// continuous, identical on every channel.
Canaux sinusParSegments(std::initializer_list<std::pair<double, double>> segments, double fs,
                        int nbCanaux = 2, double frequence = 1000.0)
{
    std::vector<float> x;
    // The index runs on across segments instead of restarting, which is what keeps the phase free
    // of jumps at a level change.
    long long i = 0;
    for (const auto& [niveau, secondes] : segments)
    {
        // Peak amplitude from dBFS: 0 gives 1.0 and -20 gives 0.1.
        const double a = std::pow(10.0, niveau / 20.0);
        // Rounded, not truncated, so that a length such as 20.1 s cannot lose a sample to
        // floating-point error.
        const long long fin = i + std::llround(secondes * fs);
        for (; i < fin; ++i)
            x.push_back(static_cast<float>(
                a * std::sin(2.0 * std::numbers::pi * frequence * static_cast<double>(i) / fs)));
    }
    return Canaux(nbCanaux, x);
}

TEST(Analyseur, SinusPleineEchelleMono)
{
    // BS.1770: a full-scale 1 kHz sine in one channel reads -3.01 LUFS. At 24 kHz (32 kHz
    // input) the bilinear K-weighting is warped a little more at 1 kHz.
    for (const double fs : {48000.0, 44100.0, 96000.0, 32000.0, 44100.5})
    {
        const Mesures m = analyser(sinusParSegments({{0.0, 5.0}}, fs, 1), fs);
        const double tolerance = fs == 32000.0 ? 0.05 : 0.02;
        ASSERT_TRUE(m.valide) << fs;
        EXPECT_NEAR(m.integree, -3.01, tolerance) << fs;
        EXPECT_NEAR(m.momentanee, -3.01, tolerance) << fs;
        EXPECT_NEAR(m.courtTerme, -3.01, tolerance) << fs;
        EXPECT_NEAR(m.crete, 0.0, 0.05) << fs;
        // Peak minus integrated loudness: 0 - (-3.01) = 3.01. The errors of both figures add up
        // here, hence the wider tolerance.
        EXPECT_NEAR(m.plr, 3.01, 0.06) << fs;
        EXPECT_NEAR(m.duree, 5.0, 0.01) << fs;
    }
}

// EBU Tech 3341, minimum requirements, stereo cases 1 to 5.
TEST(Analyseur, Tech3341Cas1a5)
{
    struct Cas
    {
        // An initializer_list does not own its elements. The arrays behind these live as long as
        // the table they initialise, so a Cas must not be copied out of this scope.
        std::initializer_list<std::pair<double, double>> segments;
        double attendu;
    };
    // Two equal channels make up the 3.01 dB lost by a sine, so the dBFS level is also the
    // expected LUFS. In case 3 the ungated mean is about -24.2, which puts the relative gate near
    // -34.2 and drops the -36 parts. In case 5 nothing is gated: 40 s at -26 and 20.1 s at -20
    // average to -23.0 in power.
    const Cas cas[] = {
        {{{-23.0, 20.0}}, -23.0},
        {{{-33.0, 20.0}}, -33.0},
        {{{-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0}}, -23.0},
        {{{-72.0, 10.0}, {-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0}, {-72.0, 10.0}}, -23.0},
        {{{-26.0, 20.0}, {-20.0, 20.1}, {-26.0, 20.0}}, -23.0},
    };
    for (const double fs : {48000.0, 44100.0})
        for (size_t n = 0; n < std::size(cas); ++n)
        {
            const Mesures m = analyser(sinusParSegments(cas[n].segments, fs), fs);
            EXPECT_NEAR(m.integree, cas[n].attendu, 0.1) << "case " << n + 1 << " at " << fs;
        }
}

// EBU Tech 3342 cases 1 to 4 (stereo 1 kHz sines), loudness range within 1 LU.
TEST(Analyseur, Tech3342Cas1a4)
{
    struct Cas
    {
        std::initializer_list<std::pair<double, double>> segments;
        double attendu;
    };
    // The expected range is the distance between the levels that survive the gate. In the last
    // case the mean is about -27, so the gate 20 LU lower drops the -50 parts and leaves -35 to
    // -20, that is 15. In the third, the mean is about -23 and the -40 part stays, giving 20.
    const Cas cas[] = {
        {{{-20.0, 20.0}, {-30.0, 20.0}}, 10.0},
        {{{-20.0, 20.0}, {-15.0, 20.0}}, 5.0},
        {{{-40.0, 20.0}, {-20.0, 20.0}}, 20.0},
        {{{-50.0, 20.0}, {-35.0, 20.0}, {-20.0, 20.0}, {-35.0, 20.0}, {-50.0, 20.0}}, 15.0},
    };
    for (const double fs : {48000.0, 44100.0})
        for (size_t n = 0; n < std::size(cas); ++n)
        {
            const Mesures m = analyser(sinusParSegments(cas[n].segments, fs), fs);
            EXPECT_NEAR(m.lra, cas[n].attendu, 1.0) << "case " << n + 1 << " at " << fs;
        }
}

TEST(Analyseur, LraIndefiniSousCinqBlocs)
{
    // Short-term blocks end at 3 s and every 1.02 s after: 7 s gives four, 8 s gives five.
    EXPECT_TRUE(std::isnan(analyser(sinusParSegments({{-20.0, 7.0}}, 48000.0), 48000.0).lra));
    EXPECT_NEAR(analyser(sinusParSegments({{-20.0, 8.0}}, 48000.0), 48000.0).lra, 0.0, 0.01);
}

TEST(Analyseur, Mono)
{
    const Mesures m = analyser(sinusParSegments({{-12.0, 3.0}}, 48000.0, 1, 220.0), 48000.0);
    EXPECT_FALSE(m.stereo);
    EXPECT_EQ(m.largeur, -INFINITY);
    EXPECT_EQ(m.correlation, 1.0);
    // With no side signal the low-band ratio sits at its floor of -40 dB, a different floor from
    // the -60 dB of the per-band ratios.
    EXPECT_EQ(m.stereoGraves, -40.0);
    EXPECT_FALSE(m.stereoBandesValides);
    // These zeros are only filler: the flag above says that they carry no measurement.
    for (const double v : m.stereoBandes)
        EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(m.bandesValides);
}

TEST(Analyseur, DoubleMono)
{
    const Mesures m = analyser(sinusParSegments({{-12.0, 3.0}}, 48000.0, 2, 220.0), 48000.0);
    // Two channels were fed, yet the flag is false: it depends on the channels differing, not on
    // their number.
    EXPECT_FALSE(m.stereo);
    EXPECT_EQ(m.largeur, -INFINITY);
    EXPECT_NEAR(m.correlation, 1.0, 1e-12);
    EXPECT_TRUE(m.stereoBandesValides);
    // Unlike the mono case the bands are valid here, and an empty side signal reads as the -60 dB
    // floor.
    for (const double v : m.stereoBandes)
        EXPECT_EQ(v, -60.0);
    // The same signal on two channels is 3 dB louder than on one.
    const Mesures mono = analyser(sinusParSegments({{-12.0, 3.0}}, 48000.0, 1, 220.0), 48000.0);
    EXPECT_NEAR(m.integree - mono.integree, 10.0 * std::log10(2.0), 1e-6);
}

TEST(Analyseur, Silence)
{
    for (const int nbCanaux : {1, 2})
    {
        const Mesures m = analyser(Canaux(nbCanaux, std::vector<float>(48000 * 2)), 48000.0);
        EXPECT_FALSE(m.valide);
        EXPECT_EQ(m.integree, -INFINITY);
        // The peak of silence is a finite floor, whereas its loudness is minus infinity.
        EXPECT_EQ(m.crete, -400.0);
        EXPECT_TRUE(std::isnan(m.lra));
        EXPECT_FALSE(m.bandesValides);
        EXPECT_FALSE(m.spectreValide);
        for (const double v : m.bandes)
            EXPECT_EQ(v, -40.0);
        EXPECT_TRUE(std::isnan(m.partBasMedium));
        EXPECT_FALSE(m.stereo);
        if (nbCanaux == 2)
        {
            // Without energy the correlation would be 0 / 0; the expected answer is 0, not NaN.
            EXPECT_EQ(m.correlation, 0.0);
        }
    }
}

TEST(Analyseur, PassageTropCourt)
{
    // Under one momentary block and under one FFT frame.
    const Mesures m = analyser(sinusParSegments({{-6.0, 0.05}}, 48000.0), 48000.0);
    // 0.05 s is 2400 samples, against 19200 for a 400 ms block and 4096 for a frame at this rate.
    EXPECT_FALSE(m.valide);
    EXPECT_EQ(m.integree, -INFINITY);
    EXPECT_EQ(m.momentanee, -INFINITY);
    EXPECT_EQ(m.courtTerme, -INFINITY);
    EXPECT_FALSE(m.bandesValides);
    EXPECT_FALSE(m.spectreValide);
    EXPECT_EQ(m.stereoGraves, -40.0);
    // Without a single frame this share reads 0.0, whereas the silent passage above, which is long
    // enough for frames, gives NaN.
    EXPECT_EQ(m.partBasMedium, 0.0);
    // The peak needs no complete block, so it is measured even though the record is not valid.
    EXPECT_NEAR(m.crete, -6.0, 0.05);
}

// Six tones on exact FFT bins (48 kHz, 4096 points), one inside each band: each band's share is
// its tone's power over the total, and the per-band side/mid ratio follows from the left and
// right amplitudes.
TEST(Analyseur, BandesEtStereoParBande)
{
    const double fs = 48000.0;
    // A bin is 48000 / 4096 = 11.72 Hz wide, so the tones lie near 35, 105, 234, 1172, 3516 and
    // 9375 Hz. Whole cycles per frame keep each tone's energy from spreading into other bands.
    const int casiers[6] = {3, 9, 20, 100, 300, 800};
    const double gauche[6] = {0.20, 0.10, 0.05, 0.08, 0.02, 0.01};
    // The second tone is equal on both sides, which exercises a band without any side signal.
    const double droite[6] = {0.10, 0.10, 0.04, 0.02, 0.01, 0.005};
    const int n = static_cast<int>(4.0 * fs);
    Canaux c(2, std::vector<float>(n));
    for (int i = 0; i < n; ++i)
        for (int b = 0; b < 6; ++b)
        {
            const double s = std::sin(2.0 * std::numbers::pi * casiers[b] * i / 4096.0);
            c[0][i] += static_cast<float>(gauche[b] * s);
            c[1][i] += static_cast<float>(droite[b] * s);
        }
    const Mesures m = analyser(c, fs);
    ASSERT_TRUE(m.bandesValides);
    ASSERT_TRUE(m.stereoBandesValides);
    // Two different totals are needed: the band shares compare mid power with mid power, while the
    // low-mid and presence shares further down are taken of mid plus side.
    double total = 0.0, totalMilieu = 0.0, totalCote = 0.0;
    double milieu2[6], cote2[6];
    for (int b = 0; b < 6; ++b)
    {
        // For the first tone mid is 0.15 and side 0.05, so the powers are 0.0225 and 0.0025 and
        // the ratio is -9.54 dB.
        milieu2[b] = std::pow((gauche[b] + droite[b]) / 2.0, 2.0);
        cote2[b] = std::pow((gauche[b] - droite[b]) / 2.0, 2.0);
        total += milieu2[b];
        totalMilieu += milieu2[b];
        totalCote += cote2[b];
    }
    for (int b = 0; b < 6; ++b)
    {
        EXPECT_NEAR(m.bandes[b], 10.0 * std::log10(milieu2[b] / total), 0.05) << "band " << b;
        // A side power of exactly zero would give log10(0), so the floor is expected instead.
        const double attendu = cote2[b] == 0.0 ? -60.0 : 10.0 * std::log10(cote2[b] / milieu2[b]);
        EXPECT_NEAR(m.stereoBandes[b], attendu, 0.05) << "band " << b;
    }
    // The low-band ratio pools the first two bands before dividing: 0.0025 / 0.0325 is about -11.1
    // dB.
    EXPECT_NEAR(m.stereoGraves,
                10.0 * std::log10((cote2[0] + cote2[1]) / (milieu2[0] + milieu2[1])), 0.05);
    const double tout = totalMilieu + totalCote;
    EXPECT_NEAR(m.partBasMedium, 10.0 * std::log10((milieu2[2] + cote2[2]) / tout), 0.05);
    EXPECT_NEAR(m.partPresence, 10.0 * std::log10((milieu2[4] + cote2[4]) / tout), 0.05);
    EXPECT_TRUE(m.stereo);
}

TEST(Analyseur, LargeurEtCorrelation)
{
    const double fs = 48000.0;
    const int n = static_cast<int>(2.0 * fs);
    Canaux moitie(2, std::vector<float>(n)), oppose(2, std::vector<float>(n)),
        quadrature(2, std::vector<float>(n));
    for (int i = 0; i < n; ++i)
    {
        const double p = 2.0 * std::numbers::pi * 500.0 * i / fs;
        moitie[0][i] = static_cast<float>(0.5 * std::sin(p));
        moitie[1][i] = static_cast<float>(0.25 * std::sin(p));
        oppose[0][i] = static_cast<float>(0.5 * std::sin(p));
        oppose[1][i] = -oppose[0][i];
        quadrature[0][i] = static_cast<float>(0.5 * std::sin(p));
        quadrature[1][i] = static_cast<float>(0.5 * std::cos(p));
    }
    const Mesures a = analyser(moitie, fs);
    // Side over mid: amplitudes 0.5 and 0.25 give a side of 0.125 and a mid of 0.375, about -9.54
    // dB.
    EXPECT_NEAR(a.largeur, 20.0 * std::log10(0.25 / 0.75), 1e-6);
    // Correlation ignores the level difference: one channel is half the other, yet the result is
    // 1.
    EXPECT_NEAR(a.correlation, 1.0, 1e-9);
    EXPECT_NEAR(analyser(oppose, fs).correlation, -1.0, 1e-9);
    // The passage holds 1000 whole cycles, over which the product of sine and cosine sums to zero.
    EXPECT_NEAR(analyser(quadrature, fs).correlation, 0.0, 1e-3);
}

// The interpolated peak of a sine whose crests fall between samples reads close to the true
// peak, never above it by more than the interpolation's overshoot.
TEST(Analyseur, CreteInterpolee)
{
    const double fs = 48000.0;
    for (const double f : {997.0, 5001.0, 11025.0})
    {
        Canaux c(1, std::vector<float>(24000));
        for (size_t i = 0; i < c[0].size(); ++i)
            c[0][i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * f * i / fs + 0.3));
        const Mesures m = analyser(c, fs);
        EXPECT_NEAR(m.crete, 20.0 * std::log10(0.5), f > 10000.0 ? 0.3 : 0.05) << f;
    }
}

// Feeding a passage in pieces gives the same record as in one call (the resamplers and the
// block grid carry over between calls).
TEST(Analyseur, MorceauxCommeUnSeulAppel)
{
    // This rate is resampled to 48 kHz, so the test also covers filter state at the joins.
    const double fs = 44100.0;
    std::mt19937 alea(11);
    std::normal_distribution<float> bruit(0.0f, 0.1f);
    Canaux c(2, std::vector<float>(static_cast<size_t>(fs * 5)));
    for (auto& canal : c)
        for (float& v : canal)
            v = bruit(alea);
    const Mesures entier = analyser(c, fs);
    Analyseur a;
    a.preparer(fs, 2);
    for (size_t pos = 0; pos < c[0].size(); pos += 1000)
    {
        // The 220500 samples make 220 full pieces and a last one of 500.
        const int n = static_cast<int>(std::min<size_t>(1000, c[0].size() - pos));
        a.ajouter(c[0].data() + pos, c[1].data() + pos, n);
    }
    const Mesures morceaux = a.mesures();
    // Exact equality is intended: where the calls are cut must not change even the order of the
    // arithmetic.
    EXPECT_EQ(entier.integree, morceaux.integree);
    EXPECT_EQ(entier.crete, morceaux.crete);
    EXPECT_EQ(entier.bandes, morceaux.bandes);
    EXPECT_EQ(entier.stereoBandes, morceaux.stereoBandes);
}

TEST(Analyseur, TauxDAnalyse)
{
    struct Cas
    {
        double fs, analyse;
        int tailleFft;
        bool reechantillonne;
    };
    // For the whole-number rates here the bin width stays at 11.72 Hz: 12000 / 1024 equals 192000
    // / 16384. A fractional rate is analysed as it is, and a rate of 0 falls back to 48 kHz.
    const Cas cas[] = {{44100.0, 48000.0, 4096, true},   {48000.0, 48000.0, 4096, false},
                       {96000.0, 96000.0, 8192, false},  {88200.0, 96000.0, 8192, true},
                       {32000.0, 24000.0, 2048, true},   {44100.5, 44100.5, 4096, false},
                       {0.0, 48000.0, 4096, false},      {11025.0, 12000.0, 1024, true},
                       {384000.0, 192000.0, 16384, true}};
    for (const Cas& c : cas)
    {
        Analyseur a;
        a.preparer(c.fs, 2);
        // Preparation alone settles these fields; no samples are fed.
        EXPECT_EQ(a.frequenceAnalyse, c.analyse) << c.fs;
        EXPECT_EQ(a.tailleFft, c.tailleFft) << c.fs;
        EXPECT_EQ(a.reechantillonner, c.reechantillonne) << c.fs;
    }
}

// The transform against a direct DFT.
TEST(Analyseur, FftContreTfdDirecte)
{
    Analyseur a;
    a.preparer(48000.0, 1);
    std::mt19937 alea(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (const int n : {2, 8, 64, 1024})
    {
        std::vector<double> re(n), im(n);
        for (int i = 0; i < n; ++i)
        {
            re[i] = u(alea);
            im[i] = u(alea);
        }
        // The transform works in place, so it gets copies and the inputs stay intact for the
        // direct sum.
        std::vector<double> x = re, y = im;
        a.fft(x, y);
        for (int k = 0; k < n; ++k)
        {
            double sr = 0.0, si = 0.0;
            for (int i = 0; i < n; ++i)
            {
                // The negative sign and the absence of scaling fix the convention that the
                // transform must follow.
                const double ang = -2.0 * std::numbers::pi * k * i / n;
                sr += re[i] * std::cos(ang) - im[i] * std::sin(ang);
                si += re[i] * std::sin(ang) + im[i] * std::cos(ang);
            }
            // The allowed error grows with n because each output sums n terms.
            ASSERT_NEAR(x[k], sr, 1e-9 * n) << "n = " << n << " k = " << k;
            ASSERT_NEAR(y[k], si, 1e-9 * n) << "n = " << n << " k = " << k;
        }
    }
}

} // namespace
