// Style curves, shape records and style filters against double-precision formulas.
#include "engine/FormesCourbes.h"
#include "engine/Styles.h"
#include "engine/Vectoriel.h"

#include "ReponseBiquad.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

using namespace saturateur;
using essai::gainDb;

namespace
{

// Drive runs from 0 to 100 and character from -100 to 100. Both grids include the ends and the
// neutral character 0, where the parameter laws change slope or clamp.
const double DRIVES[] = {0.0, 10.0, 25.0, 40.0, 60.0, 80.0, 100.0};
const double CARACTERES[] = {-100.0, -60.0, -20.0, 0.0, 30.0, 70.0, 100.0};

// The saturating functions as the style table writes them.
double fonctionTable(int style, double u)
{
    // All five functions are odd, so any asymmetry in a curve comes from its bias k alone. Style 5
    // is a quantiser with no such function, which is why the loops that use this one stop at style
    // 4.
    switch (style)
    {
    case 0:
        return std::tanh(u);
    case 1:
        return u / std::sqrt(1.0 + u * u);
    case 2:
        return std::tanh(u / std::pow(1.0 + 0.3 * u * u, 0.25));
    case 3:
        return u / std::pow(1.0 + std::pow(u, 4.0), 0.25);
    default:
        return std::tanh(u + std::pow(u, 3.0) / 4.0);
    }
}

// Slope of F at k by a central difference (independent of the closed forms).
double penteNumerique(int style, double k)
{
    // The truncation error goes as d squared, about 1e-10, and the rounding error as 1e-16 / d,
    // about 1e-11. Both stay far below the 1e-7 tolerance of the curve test.
    const double d = 1e-5;
    return (fonctionTable(style, k + d) - fonctionTable(style, k - d)) / (2.0 * d);
}

} // namespace

TEST(Styles, NomsEtProfils)
{
    EXPECT_STREQ(NOMS_STYLES[0], "Warm");
    EXPECT_STREQ(NOMS_STYLES[3], "Crunch");
    EXPECT_STREQ(NOMS_STYLES[5], "Bit");
    // tanh(k) = 1 / sqrt(3) is the point where the second derivative of tanh, -2 t (1 - t^2), is
    // largest in size. k is about 0.658 there.
    EXPECT_NEAR(std::tanh(PROFILS[0].biaisMilieu), 1.0 / std::sqrt(3.0), 1e-15);
}

TEST(Styles, ZeroEtPenteUnitePartout)
{
    // Style 5 is left out: a staircase has no unit slope at 0.
    for (int style = 0; style < 5; ++style)
        for (double drive : DRIVES)
            for (double car : CARACTERES)
            {
                const Forme f = forme(style, drive, car, 768000.0);
                // Zero must be exact, not just close, or silence would come out as a constant
                // offset whenever the bias is not 0.
                EXPECT_EQ(courbe(f, 0.0), 0.0) << style << ' ' << drive << ' ' << car;
                const double d = 1e-6;
                const double pente = (courbe(f, d) - courbe(f, -d)) / (2.0 * d);
                EXPECT_NEAR(pente, 1.0, 1e-6) << style << ' ' << drive << ' ' << car;
            }
}

TEST(Styles, CourbeSuitLaTableDesStyles)
{
    // y = (F(g x + k) - F(k)) / (g F'(k)) with F' taken numerically from F.
    for (int style = 0; style < 5; ++style)
        for (double drive : {0.0, 50.0, 100.0})
            for (double car : {-100.0, 0.0, 100.0})
            {
                const Forme f = forme(style, drive, car, 0.0);
                const double g = f.gain, k = f.biais;
                // The step 0.125 is exact in binary, so x does not drift and the loop really
                // reaches 0 and 1.5.
                for (double x = -1.5; x <= 1.5; x += 0.125)
                {
                    const double attendu =
                        (fonctionTable(style, g * x + k) - fonctionTable(style, k)) /
                        (g * penteNumerique(style, k));
                    // The tolerance has a fixed part for outputs near 0 and a part that grows with
                    // the output.
                    EXPECT_NEAR(courbe(f, x), attendu, 1e-7 * (1.0 + std::fabs(attendu)))
                        << style << ' ' << drive << ' ' << car << ' ' << x;
                }
            }
}

TEST(Styles, GainEtBiaisDuProfil)
{
    const Forme warm0 = forme(0, 0.0, 0.0, 0.0);
    // This is -34 dB: 10^(-34 / 20) = 0.01995.
    EXPECT_NEAR(warm0.gain, 0.01995262314968879, 1e-15);
    EXPECT_DOUBLE_EQ(forme(4, 100.0, 0.0, 0.0).gain, std::pow(10.0, 30.0 / 20.0));
    // The gain is linear in dB along the drive: -31 + 49 * 0.5 = -6.5 dB, a factor of about 0.473.
    EXPECT_DOUBLE_EQ(forme(1, 50.0, 0.0, 0.0).gain, std::pow(10.0, (-31.0 + 49.0 * 0.5) / 20.0));
    EXPECT_DOUBLE_EQ(forme(1, 50.0, 100.0, 0.0).biais, 0.95);
    // Character 50 lies halfway between the middle bias 0.08 and the upper one 0.6, so the result
    // is 0.34.
    EXPECT_DOUBLE_EQ(forme(2, 50.0, 50.0, 0.0).biais, 0.08 + (0.6 - 0.08) * 0.5);
    EXPECT_DOUBLE_EQ(forme(3, 50.0, -50.0, 0.0).biais, 0.025);
    for (int style = 0; style < 6; ++style)
    {
        // Character -100 removes the bias exactly in each style; the symmetry test below depends
        // on it.
        EXPECT_EQ(forme(style, 70.0, -100.0, 0.0).biais, 0.0);
        if (style < 5)
        {
            // 24 bits and a ratio of 1 are the neutral values: only style 5 reduces the resolution
            // or holds samples.
            EXPECT_EQ(forme(style, 70.0, 20.0, 0.0).bits, 24.0);
            EXPECT_EQ(forme(style, 70.0, 20.0, 0.0).rapport, 1.0);
        }
    }
}

TEST(Styles, SymetrieACaractereMoinsCent)
{
    for (int style = 0; style < 5; ++style)
        for (double drive : DRIVES)
        {
            // With bias 0 the curve reduces to F(g x) / (g F'(0)), which is odd because F is.
            const Forme f = forme(style, drive, -100.0, 0.0);
            for (double x = 0.01; x <= 2.0; x += 0.0731)
                EXPECT_NEAR(courbe(f, -x), -courbe(f, x), 1e-15)
                    << style << ' ' << drive << ' ' << x;
        }
}

TEST(Styles, EntreesInvalides)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int style = 0; style < 6; ++style)
    {
        // NaN falls back to drive 25 and character 0. It must not reach the gain, since one NaN
        // there would spoil every later output.
        const Forme a = forme(style, nan, nan, 96000.0), b = forme(style, 25.0, 0.0, 96000.0);
        EXPECT_EQ(a.gain, b.gain);
        EXPECT_EQ(a.biais, b.biais);
        EXPECT_EQ(a.bits, b.bits);
        EXPECT_EQ(a.rapport, b.rapport);
    }
    // Out-of-range styles go to the nearest valid one, 9 to 5 and -3 to 0, so the index cannot
    // leave the style tables.
    EXPECT_EQ(forme(9, 100.0, 0.0, 0.0).style, 5);
    EXPECT_EQ(forme(9, 100.0, 0.0, 0.0).bits, forme(5, 100.0, 0.0, 0.0).bits);
    EXPECT_EQ(forme(-3, 60.0, 10.0, 0.0).style, 0);
    EXPECT_EQ(forme(-3, 60.0, 10.0, 0.0).gain, forme(0, 60.0, 10.0, 0.0).gain);
    // Drive and character are clamped to their ranges as well: 250 and 300 both act as 100, and
    // -300 acts as -100, which gives bias 0.
    EXPECT_EQ(forme(0, 250.0, 300.0, 0.0).gain, forme(0, 100.0, 100.0, 0.0).gain);
    EXPECT_EQ(forme(0, -5.0, -300.0, 0.0).biais, 0.0);
}

TEST(Styles, BitsEtCadenceDuBit)
{
    // A rate of 0 stands for 768000 Hz here, as the expected ratio below shows: 2000 / 768000, one
    // new value every 384 samples.
    const Forme f = forme(5, 100.0, 0.0, 0.0);
    EXPECT_EQ(f.gain, 1.0);
    EXPECT_NEAR(f.bits, 3.0, 1e-12);
    EXPECT_NEAR(f.rapport, 2000.0 / 768000.0, 1e-15);
    // 2000 Hz hold rate whatever the running rate.
    EXPECT_NEAR(forme(5, 100.0, 0.0, 192000.0).rapport * 192000.0, 2000.0, 1e-9);
    for (double drive : DRIVES)
    {
        // The two ends of the character separate the effects: -100 never holds samples, whatever
        // the drive, and 100 keeps the full 24 bits.
        EXPECT_EQ(forme(5, drive, -100.0, 768000.0).rapport, 1.0);
        EXPECT_EQ(forme(5, drive, 100.0, 768000.0).bits, 24.0);
    }
    EXPECT_EQ(forme(5, 0.0, 0.0, 0.0).bits, 24.0);
    EXPECT_EQ(forme(5, 0.0, 0.0, 0.0).rapport, 1.0);
    // Quantiser: nearest multiple of 2^(1 - bits), ties to even.
    const double pas = 0.25; // 3 bits
    // With a step of 0.25, 0.3 is 1.2 steps and rounds to 1. The next three are ties: 0.5 steps
    // goes to 0, 1.5 to 2 and -2.5 to -2.
    EXPECT_EQ(courbe(f, 0.3), 0.25);
    EXPECT_EQ(courbe(f, 0.125), 0.0);
    EXPECT_EQ(courbe(f, 0.375), 0.5);
    EXPECT_EQ(courbe(f, -0.625), -0.5);
    EXPECT_EQ(courbe(f, 0.0), 0.0);
    EXPECT_EQ(formes::quantifier(0.375f, static_cast<float>(pas)), 0.5f);
    // -0.5 steps rounds to zero. The result may be -0.0, which compares equal to 0.0.
    EXPECT_EQ(formes::quantifier(-0.125f, static_cast<float>(pas)), 0.0f);
}

TEST(Styles, DriveNulPresqueIdentite)
{
    for (int style = 0; style < 5; ++style)
    {
        const Forme f = forme(style, 0.0, 0.0, 0.0);
        double ecart = 0.0;
        // The bound is tight for Warm. Near 0 its curve is about x - tanh(k) g x^2, and with
        // tanh(k) = 0.577 and g = 0.01995 the gap at x = 1 is about 0.0115.
        for (double x = -1.0; x <= 1.0; x += 1.0 / 512.0)
            ecart = std::fmax(ecart, std::fabs(courbe(f, x) - x));
        EXPECT_LE(ecart, 0.012) << NOMS_STYLES[style];
    }
}

// The engine's float forms equal the static definition within single-precision rounding.
TEST(Styles, FormesDuMoteurContreLaCourbeStatique)
{
    std::mt19937 alea(1234);
    std::uniform_real_distribution<float> entree(-2.0f, 2.0f);
    for (int style = 0; style < 5; ++style)
        for (double drive : DRIVES)
            for (double car : CARACTERES)
            {
                const Forme f = forme(style, drive, car, 0.0);
                // h is rounded from the double 1 / gain, not computed from the float g, so g * h
                // is not exactly 1.
                const float g = static_cast<float>(f.gain), h = static_cast<float>(1.0 / f.gain);
                const formes::Constantes c = formes::constantes(style, static_cast<float>(f.biais));
                // The double reference at the float parameters the engine actually uses.
                Forme ref = f;
                // Taking over the rounded gain and bias leaves only the arithmetic of the float
                // forms to measure, not the rounding of their parameters.
                ref.gain = g;
                ref.biais = c.k;
                // courbe divides by g while the float forms multiply by h. Scaling the reference
                // by h * g puts both on the same footing.
                const double hRef = static_cast<double>(h) * g; // h is 1/g rounded
                auto moteur = [&](float x)
                {
                    switch (style)
                    {
                    case 0:
                        return formes::warm(x, g, h, c);
                    case 1:
                        return formes::tube(x, g, h, c.k);
                    case 2:
                        return formes::tape(x, g, h, c);
                    case 3:
                        return formes::crunch(x, g, h, c);
                    default:
                        return formes::fuzz(x, g, h, c);
                    }
                };
                // Exact zero again, this time in single precision, where the subtracted term has
                // to cancel to the last bit.
                EXPECT_EQ(moteur(0.0f), 0.0f);
                for (int i = 0; i < 400; ++i)
                {
                    // The first eight inputs are 1, 1/8, 1/64 and so on down to 2^-21. Random
                    // draws would almost never land that close to 0, where the subtraction loses
                    // the most relative precision.
                    const float x = i < 8 ? std::ldexp(1.0f, -3 * i) : entree(alea);
                    const double y = courbe(ref, x) * hRef;
                    const double ecart = std::fabs(moteur(x) - y);
                    // Tape and Crunch subtract N2 = F(k)-like terms: one rounding of those.
                    const double arrondiN2 = 8.0 * FLT_EPSILON * std::fabs(h * c.n3 * c.n2);
                    // Three error sources add up: a relative error of the output, one of the input
                    // for tiny results, and the rounding of the subtracted constant.
                    EXPECT_LE(ecart, 4e-6 * std::fabs(y) + 2e-7 * std::fabs(x) + arrondiN2)
                        << NOMS_STYLES[style] << " drive " << drive << " car " << car << " x " << x;
                }
            }
}

TEST(Styles, TubeSansBiaisSansSoustraction)
{
    // With bias 0 the result must match the plain formula to the bit, so no F(k) may be
    // subtracted. For 1e-30 the square underflows to 0 in float and u must come back unchanged.
    for (float u : {1e-30f, 1e-8f, 0.3f, -2.0f, 40.0f})
        EXPECT_EQ(formes::tube(u, 1.0f, 1.0f, 0.0f), u / std::sqrt(u * u + 1.0f) * 1.0f);
}

namespace
{

// Filters x in place from a zero state, in transposed direct form II with a0 taken as 1.
void filtrer(const Biquad& b, std::vector<double>& x)
{
    double s1 = 0.0, s2 = 0.0;
    for (double& v : x)
    {
        const double y = b.b0 * v + s1;
        // s1 must be updated before s2, because it needs the s2 of the previous sample.
        s1 = b.b1 * v - b.a1 * y + s2;
        s2 = b.b2 * v - b.a2 * y;
        v = y;
    }
}

} // namespace

TEST(Styles, FiltresDuLivreDeRecettes)
{
    const double fs = 48000.0;
    // The second argument is 10^(dB / 40), the square root of the shelf's linear gain. A shelf
    // therefore reaches its full 4 dB at the far end and half of it, 2 dB, at its corner
    // frequency.
    const Biquad bas = plateauBas(300.0, std::pow(10.0, 4.0 / 40.0), fs);
    EXPECT_NEAR(gainDb(bas, 1.0, fs), 4.0, 1e-3);
    EXPECT_NEAR(gainDb(bas, 23999.0, fs), 0.0, 1e-3);
    EXPECT_NEAR(gainDb(bas, 300.0, fs), 2.0, 0.01);
    const Biquad haut = plateauHaut(3000.0, std::pow(10.0, 6.0 / 40.0), fs);
    EXPECT_NEAR(gainDb(haut, 1.0, fs), 0.0, 1e-3);
    EXPECT_NEAR(gainDb(haut, 23999.0, fs), 6.0, 1e-3);
    const Biquad pic = cloche(1000.0, std::pow(10.0, 3.0 / 40.0), 1.6, fs);
    EXPECT_NEAR(gainDb(pic, 1000.0, fs), 3.0, 1e-9);
    // The frequency is limited to 0.45 fs.
    const Biquad limite = plateauHaut(30000.0, 2.0, fs), a045 = plateauHaut(21600.0, 2.0, fs);
    // 0.45 * 48000 = 21600, so asking for 30000 Hz must give the very same coefficients.
    EXPECT_EQ(limite.b0, a045.b0);
    EXPECT_EQ(limite.a2, a045.a2);
}

TEST(Styles, DesemphaseInverseExacte)
{
    std::mt19937 alea(7);
    std::normal_distribution<double> bruit;
    for (int style = 0; style < 6; ++style)
        for (double fs : {44100.0, 96000.0})
        {
            const Emphases e = emphasesDuStyle(style, fs);
            // White noise excites all frequencies at once, so an error in any coefficient shows up
            // in the samples.
            std::vector<double> x(4000);
            for (double& v : x)
                v = bruit(alea);
            std::vector<double> y = x;
            // Both sections run whatever their active flags say, so an unused section must still
            // be undone by its inverse. The inverses follow in reverse order, and as each call
            // starts from a zero state the starting transients cancel as well.
            filtrer(e.emphase1, y);
            filtrer(e.emphase2, y);
            filtrer(inverse(e.emphase2), y);
            filtrer(inverse(e.emphase1), y);
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR(y[i], x[i], 1e-11) << style << ' ' << i;
        }
    EXPECT_TRUE(emphasesDuStyle(3, 48000.0).actif2);
    EXPECT_FALSE(emphasesDuStyle(0, 48000.0).actif2);
    EXPECT_FALSE(emphasesDuStyle(5, 48000.0).actif1);
}

TEST(Styles, FiltresSelonLeDrive)
{
    const double fs = 48000.0;
    // The dose rises linearly up to drive 40 and then stays at 1: 20 / 40 = 0.5, while 90 gives 1.
    EXPECT_EQ(dosageDrive(0.0), 0.0);
    EXPECT_EQ(dosageDrive(20.0), 0.5);
    EXPECT_EQ(dosageDrive(40.0), 1.0);
    EXPECT_EQ(dosageDrive(90.0), 1.0);
    for (int style = 0; style < 6; ++style)
    {
        // At drive 0 the filters must be pass-through, so that the drive can rise from there
        // without a jump in tone.
        const FiltresDrive zero = filtresDuDrive(style, 0.0, fs);
        for (const Biquad* b : {&zero.pre, &zero.couleur1, &zero.couleur2})
        {
            EXPECT_EQ(b->b0, 1.0);
            EXPECT_EQ(b->b1, 0.0);
            EXPECT_EQ(b->a2, 0.0);
        }
    }
    const FiltresDrive fuzz = filtresDuDrive(4, 100.0, fs);
    EXPECT_TRUE(fuzz.actifPre);
    // Read just below the 24 kHz Nyquist frequency, where the cut has almost fully settled; hence
    // the wider tolerance than at the 700 Hz centre below.
    EXPECT_NEAR(gainDb(fuzz.pre, 23000.0, fs), -9.0, 0.05);
    EXPECT_NEAR(gainDb(fuzz.couleur1, 700.0, fs), -4.0, 1e-9);
    // Drive 20 is a dose of 0.5, so this checks the shelves part way, not at an end of the range.
    const FiltresDrive warm = filtresDuDrive(0, 20.0, fs);
    EXPECT_FALSE(warm.actifPre);
    EXPECT_NEAR(gainDb(warm.couleur1, 1.0, fs), 0.5, 1e-3);
    EXPECT_NEAR(gainDb(warm.couleur2, 23900.0, fs), -1.0, 0.01);
    EXPECT_FALSE(filtresDuDrive(5, 100.0, fs).actifCouleur);
}

// The engine runs tanh without library calls, in two forms: expm1 (Warm, Fuzz) and rational
// (Tape). Each stays within a few float roundings of std::tanh, is odd, exactly 0 at 0 and
// +-1 far out, and keeps NaN.
TEST(Styles, TanhRapidesContreStdTanh)
{
    const struct
    {
        const char* nom;
        float (*tanhF)(float);
    } formesTanh[] = {{"expm1", formes::tanhRapide}, {"rational", formes::tanhRationnelle}};
    for (const auto& f : formesTanh)
    {
        double pire = 0.0;
        // Growing by a constant factor spreads about 104000 points evenly over the exponents, from
        // 1e-30 up to deep saturation. Starting above 0 also keeps the relative error below from
        // dividing by 0.
        for (float x = 1e-30f; x < 30.0f; x *= 1.0007f)
            for (float s : {1.0f, -1.0f})
            {
                const float v = s * x;
                // The reference takes the float v itself, so rounding of the input does not count
                // as an error.
                const double ref = std::tanh(static_cast<double>(v));
                const double r = f.tanhF(v);
                pire = std::max(pire, std::fabs(r - ref) / std::fabs(ref));
                // Exact oddness matters: the slightest difference between the two signs would add
                // even harmonics to a symmetric curve.
                ASSERT_EQ(f.tanhF(-v), -f.tanhF(v)) << f.nom;
            }
        EXPECT_LT(pire, 4.0 * FLT_EPSILON) << f.nom;
        EXPECT_EQ(f.tanhF(0.0f), 0.0f) << f.nom;
        // Far out the result must be exactly 1, neither above it nor NaN from an overflowing
        // intermediate.
        EXPECT_EQ(f.tanhF(1e9f), 1.0f) << f.nom;
        EXPECT_EQ(f.tanhF(-std::numeric_limits<float>::infinity()), -1.0f) << f.nom;
        // A clamp can turn NaN into one of its bounds, depending on the order of its comparison;
        // this requires that NaN goes through.
        EXPECT_TRUE(std::isnan(f.tanhF(std::numeric_limits<float>::quiet_NaN()))) << f.nom;
    }
}

TEST(Styles, QuartInverseContrePow)
{
    double pire = 0.0;
    // Inputs start at 1 because the curves take this root of 1 + 0.3 u^2 or 1 + u^4, which is
    // never less. At the top, 1e30 corresponds to u^4 with u near 3e7.
    for (float q = 1.0f; q < 1e30f; q *= 1.0003f)
    {
        const double ref = std::pow(static_cast<double>(q), -0.25);
        pire = std::max(pire, std::fabs(formes::quartInverse(q) - ref) / ref);
    }
    EXPECT_LT(pire, 2.0 * FLT_EPSILON);
    EXPECT_TRUE(std::isnan(formes::quartInverse(std::numeric_limits<float>::quiet_NaN())));
}

TEST(Styles, FormesRapidesContreFormesDeReference)
{
    std::mt19937 alea(99);
    std::uniform_real_distribution<float> entree(-3.0f, 3.0f);
    // Tube is absent because it has no separate fast form: the same function serves as reference
    // and in the packet test.
    for (int style : {0, 2, 3, 4})
        for (double drive : DRIVES)
            for (double car : CARACTERES)
            {
                const Forme f = forme(style, drive, car, 0.0);
                const float g = static_cast<float>(f.gain), h = static_cast<float>(1.0 / f.gain);
                const formes::Constantes c = formes::constantes(style, static_cast<float>(f.biais));
                // Each family gets its own constants, c for the reference forms and cm for the
                // fast ones. Each set must go with its own forms.
                const formes::Constantes cm =
                    formes::constantesMoteur(style, static_cast<float>(f.biais));
                for (int i = 0; i < 300; ++i)
                {
                    const float x = entree(alea);
                    float a, b;
                    if (style == 0)
                        a = formes::warmRapide(x, g, h, cm), b = formes::warm(x, g, h, c);
                    else if (style == 2)
                        a = formes::tapeRapide(x, g, h, cm), b = formes::tape(x, g, h, c);
                    else if (style == 3)
                        a = formes::crunchRapide(x, g, h, cm), b = formes::crunch(x, g, h, c);
                    else
                        a = formes::fuzzRapide(x, g, h, cm), b = formes::fuzz(x, g, h, c);
                    // The second term allows for the subtracted constant, whose rounding is
                    // multiplied by h. For Warm at drive 0, h is about 50, so that error can
                    // exceed the one relative to b.
                    ASSERT_NEAR(a, b,
                                8.0 * FLT_EPSILON * (std::fabs(b) + std::fabs(h * c.n3 * c.n2)))
                        << style << ' ' << drive << ' ' << car << ' ' << x;
                }
                const float zero = style == 0   ? formes::warmRapide(0.0f, g, h, cm)
                                   : style == 2 ? formes::tapeRapide(0.0f, g, h, cm)
                                   : style == 3 ? formes::crunchRapide(0.0f, g, h, cm)
                                                : formes::fuzzRapide(0.0f, g, h, cm);
                // The constants from constantesMoteur must cancel exactly with what the fast form
                // computes at 0; constants taken from another tanh would leave a small offset
                // here.
                EXPECT_EQ(zero, 0.0f);
            }
}

// The curves computed eight lanes in lockstep are the float forms lane by lane, to the bit:
// each lane with its own input, gains and constants, among them zeros of both signs, NaN,
// infinities and inputs past the clamps.
TEST(Styles, FormesEnPaquetIdentiquesAuxFormesFlottantes)
{
    // Under a sanitiser, as the engine, two lanes: eight take the compiler minutes here.
    constexpr int N = VELMORA_SOUS_CONTROLE ? 2 : 8;
    using P = voies::Paquet<N>;
    // Has the member names of formes::Constantes with one value per lane, so the same curve code
    // accepts either type.
    struct ConstantesP
    {
        P k, n1, n2, n3;
    };
    std::mt19937 alea(7);
    std::uniform_real_distribution<float> entree(-4.0f, 4.0f), biais(-0.4f, 0.4f),
        gain(0.5f, 60.0f);
    const float speciales[] = {0.0f,
                               -0.0f,
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               1e-30f,
                               -50.0f,
                               50.0f};
    // Comparing bits, because == would reject two equal NaNs and accept 0.0 for -0.0.
    auto memesBits = [](float a, float b)
    { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
    for (int style : {0, 1, 2, 3, 4})
        for (int tour = 0; tour < 200; ++tour)
        {
            P x, g, h;
            ConstantesP c;
            formes::Constantes cl[N];
            for (int l = 0; l < N; ++l)
            {
                // For the first eight rounds the special values are rotated by one lane per round,
                // so each lane meets each of them, even with only two lanes. They also sit beside
                // different neighbours, which shows whether a NaN leaks across.
                x.v[l] = tour < 8 ? speciales[(l + tour) % 8] : entree(alea);
                // Gain and bias are drawn per lane: with shared values, a lane reading its
                // neighbour's parameters would go unnoticed.
                g.v[l] = gain(alea);
                h.v[l] = 1.0f / g.v[l];
                // The constants are computed one lane at a time and copied into the packet, so
                // both sides start from identical bits and only the curve evaluation is compared.
                cl[l] = formes::constantesMoteur(style, biais(alea));
                c.k.v[l] = cl[l].k, c.n1.v[l] = cl[l].n1, c.n2.v[l] = cl[l].n2;
                c.n3.v[l] = cl[l].n3;
            }
            P y;
            switch (style)
            {
            case 0:
                y = formes::warmRapide(x, g, h, c);
                break;
            case 1:
                y = formes::tube(x, g, h, c.k);
                break;
            case 2:
                y = formes::tapeRapide(x, g, h, c);
                break;
            case 3:
                y = formes::crunchRapide(x, g, h, c);
                break;
            default:
                y = formes::fuzzRapide(x, g, h, c);
                break;
            }
            for (int l = 0; l < N; ++l)
            {
                const float xs = x.v[l], gs = g.v[l], hs = h.v[l];
                // The scalar call reads its inputs back from the packet and uses the same function
                // as the packet branch for that style; a new style has to be added to both.
                const float attendu = style == 0   ? formes::warmRapide(xs, gs, hs, cl[l])
                                      : style == 1 ? formes::tube(xs, gs, hs, cl[l].k)
                                      : style == 2 ? formes::tapeRapide(xs, gs, hs, cl[l])
                                      : style == 3 ? formes::crunchRapide(xs, gs, hs, cl[l])
                                                   : formes::fuzzRapide(xs, gs, hs, cl[l]);
                ASSERT_TRUE(memesBits(y.v[l], attendu))
                    << "style " << style << " lane " << l << " x " << xs << ": " << y.v[l]
                    << " against " << attendu;
            }
        }
}
