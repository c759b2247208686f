// The engine as a whole: latency, exactness, behaviour of the controls, hostile audio.
#include "moteur_outils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

using saturateur::Moteur;
using saturateur::Reglages;
using namespace essai;

namespace
{

Reglages reglages(int style, float drive, float caractere = 0.0f)
{
    Reglages r;
    r.style = style;
    r.drive = drive;
    r.caractere = caractere;
    r.autoGain = false;
    return r;
}

bool memeBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(Moteur, LatenceSelonFacteurEtFrequence)
{
    struct Cas
    {
        double frequence;
        int facteurDemande, facteur, latence, retardHaut;
    };
    const Cas cas[] = {
        {44100.0, 0, 16, 104, 14},
        {48000.0, 0, 16, 104, 14},
        {50000.0, 0, 16, 104, 14},
        {88200.0, 0, 8, 102, 2},
        {96000.0, 0, 8, 102, 2},
        {100000.0, 0, 8, 102, 2},
        {176400.0, 0, 4, 99, 2},
        {192000.0, 0, 4, 99, 2},
        {48000.0, 4, 4, 99, 2},
        {48000.0, 2, 2, 89, 0},
        {48000.0, 1, 1, 1, 1},
        {48000.0, 8, 16, 104, 14},
        {std::numeric_limits<double>::quiet_NaN(), 0, 16, 104, 14},
        {-5.0, 0, 16, 104, 14},
    };
    for (const Cas& c : cas)
    {
        Moteur m;
        m.preparer(c.frequence, 2, c.facteurDemande, 0);
        EXPECT_EQ(m.facteur, c.facteur) << c.frequence << ' ' << c.facteurDemande;
        EXPECT_EQ(m.latence, c.latence) << c.frequence << ' ' << c.facteurDemande;
        EXPECT_EQ(m.retardHaut, c.retardHaut) << c.frequence << ' ' << c.facteurDemande;
        EXPECT_EQ(static_cast<int>(m.etages.size()), m.nbEtages);
    }
    Moteur m;
    m.preparer(std::numeric_limits<double>::quiet_NaN(), 5, 0, 0);
    EXPECT_EQ(m.frequence, 48000.0);
    EXPECT_EQ(m.canaux, 2);
    m.preparer(44100.0, 0, 0, 0);
    EXPECT_EQ(m.canaux, 1);
}

TEST(Moteur, NonPrepareIgnoreTraiter)
{
    Moteur m;
    std::vector<float> x = bruit(64, 0.5, 1), copie = x;
    float* canaux[2] = {x.data(), nullptr};
    m.traiter(canaux, 1, 64, Reglages{}, nullptr);
    EXPECT_EQ(x, copie);
    m.preparer(48000.0, 1, 0, 0);
    m.traiter(nullptr, 1, 64, Reglages{}, nullptr);
    m.traiter(canaux, 1, 0, Reglages{}, nullptr);
    EXPECT_EQ(m.compteur, 0);
}

TEST(Moteur, FrequenceNanCommeQuaranteHuitKilohertz)
{
    Moteur a, b;
    a.preparer(std::numeric_limits<double>::quiet_NaN(), 2, 0, 0);
    b.preparer(48000.0, 2, 0, 0);
    const Reglages r = reglages(2, 70.0f, 30.0f);
    const Rendu ra = rendre(a, bruit(3000, 0.5, 2), bruit(3000, 0.5, 3), r, 256);
    const Rendu rb = rendre(b, bruit(3000, 0.5, 2), bruit(3000, 0.5, 3), r, 256);
    EXPECT_EQ(ra.g, rb.g);
    EXPECT_EQ(ra.d, rb.d);
}

// Mix 0 % at 0 dB: the input delayed by the latency, bit for bit, whatever the rest.
TEST(Moteur, MixNulRendLEntreeRetardee)
{
    for (double fs : {44100.0, 96000.0, 192000.0})
        for (int style = 0; style < 6; ++style)
        {
            Moteur m;
            m.preparer(fs, 2, 0, 0);
            Reglages r = reglages(style, 90.0f, 40.0f);
            r.mix = 0.0f;
            r.ton = 70.0f;
            r.coupeBas = 200.0f;
            r.autoGain = true;
            const std::vector<float> g = bruit(2000, 1.0, 10u + style), d = bruit(2000, 0.3, 20u);
            const Rendu s = rendre(m, g, d, r, 100);
            for (size_t i = 0; i < g.size(); ++i)
            {
                const float attG = i < static_cast<size_t>(m.latence) ? 0.0f : g[i - m.latence];
                const float attD = i < static_cast<size_t>(m.latence) ? 0.0f : d[i - m.latence];
                ASSERT_TRUE(memeBits(s.g[i], attG)) << fs << ' ' << style << ' ' << i;
                ASSERT_TRUE(memeBits(s.d[i], attD)) << fs << ' ' << style << ' ' << i;
                ASSERT_EQ(s.ajout[i], 0.0f);
            }
        }
}

TEST(Moteur, SilenceDonneDesZerosExacts)
{
    for (int style = 0; style < 6; ++style)
        for (int facteur : {0, 4, 1})
        {
            Moteur m;
            m.preparer(48000.0, 2, facteur, 0);
            Reglages r = reglages(style, 100.0f, 100.0f);
            r.ton = -80.0f;
            r.coupeBas = 120.0f;
            r.sortie = 7.0f;
            r.autoGain = true;
            const Rendu s =
                rendre(m, std::vector<float>(4000, 0.0f), std::vector<float>(4000, 0.0f), r, 512);
            for (size_t i = 0; i < s.g.size(); ++i)
            {
                ASSERT_TRUE(memeBits(s.g[i], 0.0f)) << style << ' ' << i;
                ASSERT_TRUE(memeBits(s.d[i], 0.0f)) << style << ' ' << i;
                ASSERT_EQ(s.ajout[i], 0.0f);
            }
            EXPECT_EQ(m.correctionDb, 0.0);
            EXPECT_EQ(m.energieAjout, 0.0);
        }
}

// The 32-sample grid is the engine's own: any cut of the same signal gives the same output.
TEST(Moteur, DecoupageSansEffet)
{
    const std::vector<float> g = bruit(6000, 0.8, 31), d = sinus(6000, 330.0, 0.6, 48000.0);
    for (int style = 0; style < 6; ++style)
    {
        Reglages r = reglages(style, 65.0f, 35.0f);
        r.ton = 40.0f;
        r.coupeBas = 80.0f;
        r.mix = 80.0f;
        r.sortie = -2.0f;
        r.autoGain = true;
        Moteur reference;
        reference.preparer(48000.0, 2, 0, 0);
        const Rendu attendu = rendre(reference, g, d, r, 32);
        for (int bloc : {1, 7, 1000, 2500})
        {
            Moteur m;
            m.preparer(48000.0, 2, 0, 0);
            const Rendu s = rendre(m, g, d, r, bloc);
            ASSERT_EQ(s.g, attendu.g) << style << ' ' << bloc;
            ASSERT_EQ(s.d, attendu.d) << style << ' ' << bloc;
            ASSERT_EQ(s.ajout, attendu.ajout) << style << ' ' << bloc;
            EXPECT_EQ(m.gainAutoDb, reference.gainAutoDb);
            // Sums over channels and slices: equal up to the order of the additions.
            EXPECT_NEAR(m.energieAjout, reference.energieAjout, 1e-12 * reference.energieAjout);
        }
    }
}

// Settings that change between calls, cut differently: one sample per call (each slice one
// sample long, nothing repeated across it) gives what slices of up to 32 give, including a
// change that settles within one sample (Output by 1e-7 dB) and calls that change nothing.
TEST(Moteur, DecoupageSansEffetQuandLesReglagesChangent)
{
    constexpr int SEGMENT = 2000; // a multiple of every cut below: changes land at the same sample
    std::vector<Reglages> suite;
    for (int style : {2, 2, 0, 4, 4, 1, 5, 3})
    {
        Reglages r = reglages(style, 30.0f + 8.0f * static_cast<float>(suite.size()), 20.0f);
        r.autoGain = true;
        r.ton = suite.size() % 2 == 0 ? 0.0f : 30.0f;
        suite.push_back(r);
    }
    suite[1] = suite[0];
    suite[1].sortie = 1e-7f; // the only change, and it settles at once
    suite[4] = suite[3];     // nothing changes
    suite[6].mix = 60.0f;
    const size_t longueur = SEGMENT * suite.size();
    const std::vector<float> g = bruit(longueur, 0.7, 5), d = sinus(longueur, 190.0, 0.5, 48000.0);
    auto rendreSuite = [&](int bloc)
    {
        Moteur m;
        m.preparer(48000.0, 2, 0, 0);
        Rendu tout;
        for (size_t k = 0; k < suite.size(); ++k)
        {
            auto morceau = [k](const std::vector<float>& x)
            {
                const auto debut = x.begin() + static_cast<long>(k * SEGMENT);
                return std::vector<float>(debut, debut + SEGMENT);
            };
            const Rendu s = rendre(m, morceau(g), morceau(d), suite[k], bloc);
            tout.g.insert(tout.g.end(), s.g.begin(), s.g.end());
            tout.d.insert(tout.d.end(), s.d.begin(), s.d.end());
            tout.ajout.insert(tout.ajout.end(), s.ajout.begin(), s.ajout.end());
        }
        return tout;
    };
    const Rendu attendu = rendreSuite(1);
    for (int bloc : {16, 40, 400, SEGMENT})
    {
        const Rendu s = rendreSuite(bloc);
        ASSERT_EQ(s.g, attendu.g) << bloc;
        ASSERT_EQ(s.d, attendu.d) << bloc;
        ASSERT_EQ(s.ajout, attendu.ajout) << bloc;
    }
}

// The two channels of a stereo call run side by side; without auto gain (which measures
// both) each comes out exactly as a mono engine would give it.
TEST(Moteur, StereoCommeDeuxMonos)
{
    for (int style = 0; style < 6; ++style)
    {
        Reglages r = reglages(style, 70.0f, 30.0f);
        r.ton = -40.0f;
        r.coupeBas = 60.0f;
        r.mix = 90.0f;
        const std::vector<float> g = bruit(3000, 0.8, 12), d = sinus(3000, 250.0, 0.7, 48000.0);
        Moteur stereo, gauche, droite;
        for (Moteur* m : {&stereo, &gauche, &droite})
            m->preparer(48000.0, 2, 0, 0);
        const Rendu s = rendre(stereo, g, d, r, 300);
        EXPECT_EQ(s.g, rendre(gauche, g, {}, r, 300).g) << style;
        EXPECT_EQ(s.d, rendre(droite, d, {}, r, 300).g) << style;
    }
}

TEST(Moteur, AppelMonoLaisseLeCanalDeux)
{
    Moteur m;
    m.preparer(48000.0, 2, 0, 0);
    const Reglages r = reglages(1, 80.0f, 60.0f);
    rendre(m, bruit(1000, 0.5, 4), bruit(1000, 0.5, 5), r, 200);
    const Moteur avant = m;
    std::vector<float> g = bruit(500, 0.5, 6), d(500, 0.25f);
    float* canaux[2] = {g.data(), d.data()};
    m.traiter(canaux, 1, 500, r, nullptr);
    EXPECT_EQ(d, std::vector<float>(500, 0.25f));
    canaux[1] = nullptr;
    m.traiter(canaux, 2, 300, r, nullptr);

    EXPECT_EQ(m.retardSec[1], avant.retardSec[1]);
    EXPECT_EQ(m.retardGrave[1], avant.retardGrave[1]);
    EXPECT_EQ(m.retardReference[1], avant.retardReference[1]);
    EXPECT_EQ(m.retardHautLigne[1], avant.retardHautLigne[1]);
    EXPECT_NE(m.retardSec[0], avant.retardSec[0]);
    EXPECT_EQ(m.ic1[1], avant.ic1[1]);
    EXPECT_EQ(m.ic2[1], avant.ic2[1]);
    EXPECT_EQ(m.etatTon[1], avant.etatTon[1]);
    EXPECT_EQ(m.continu[1], avant.continu[1]);
    EXPECT_EQ(m.niveau[1], avant.niveau[1]);
    for (int s = 0; s < 6; ++s)
        for (int f = 0; f < Moteur::BancStyle::NbFiltres; ++f)
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(m.paquets.etats[f][k][s][1], avant.paquets.etats[f][k][s][1]);
    for (int sig = 0; sig < 2; ++sig)
        for (int e = 0; e < 2; ++e)
            for (int k = 0; k < 2; ++k)
            {
                EXPECT_EQ(m.ponderation.etats[e][k][sig][1], avant.ponderation.etats[e][k][sig][1]);
                EXPECT_EQ(m.passeBas.etats[e][k][sig][1], avant.passeBas.etats[e][k][sig][1]);
            }
    for (size_t i = 0; i < m.etages.size(); ++i)
    {
        const Moteur::Etage::Etat &a = m.etages[i].etats[1], &b = avant.etages[i].etats[1];
        EXPECT_EQ(a.montee, b.montee);
        EXPECT_EQ(a.descente, b.descente);
        EXPECT_EQ(a.impaires, b.impaires);
    }
    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ(m.phaseBit[slot][1], avant.phaseBit[slot][1]);
        EXPECT_EQ(m.biaisAvant[slot][1], avant.biaisAvant[slot][1]);
        EXPECT_EQ(m.tenueBit[slot][1], avant.tenueBit[slot][1]);
    }
}

TEST(Moteur, ImpulsionALaLatence)
{
    for (double fs : {48000.0, 96000.0, 192000.0})
        for (int facteur : {0, 2, 1})
        {
            Moteur m;
            m.preparer(fs, 1, facteur, 0);
            std::vector<float> x(400, 0.0f);
            x[0] = 0.5f;
            const Rendu s = rendre(m, x, {}, reglages(0, 0.0f), 64);
            const auto pic =
                std::max_element(s.g.begin(), s.g.end(),
                                 [](float a, float b) { return std::fabs(a) < std::fabs(b); });
            EXPECT_EQ(pic - s.g.begin(), m.latence) << fs << ' ' << facteur;
            EXPECT_NEAR(*pic, 0.5f, 0.06f) << fs << ' ' << facteur;
        }
}

TEST(Moteur, DriveNulPresqueTransparent)
{
    const size_t n = 24000;
    const std::vector<float> x = sinus(n, 1000.0, 0.5, 48000.0);
    for (int style = 0; style < 5; ++style)
    {
        Moteur m;
        m.preparer(48000.0, 1, 0, 0);
        const Rendu s = rendre(m, x, {}, reglages(style, 0.0f), 480);
        double ecart = 0.0;
        for (size_t i = 2000; i < n; ++i)
            ecart = std::max(ecart, std::fabs(static_cast<double>(s.g[i]) - x[i - m.latence]));
        EXPECT_LT(ecart, 0.004) << saturateur::NOMS_STYLES[style];
    }
}

TEST(Moteur, DosageDeLaCoupeBasse)
{
    const struct
    {
        float coupe;
        double dosage;
    } cas[] = {{10.0f, 0.0},  {15.0f, 0.5}, {20.0f, 1.0},
               {400.0f, 1.0}, {5.0f, 0.0},  {std::numeric_limits<float>::quiet_NaN(), 0.0}};
    for (const auto& c : cas)
    {
        Moteur m;
        m.preparer(48000.0, 1, 0, 0);
        Reglages r = reglages(0, 50.0f);
        r.coupeBas = c.coupe;
        rendre(m, bruit(200, 0.1, 1), {}, r, 200);
        EXPECT_NEAR(m.dosageCoupe[31], c.dosage, 1e-12) << c.coupe;
        // Off: the low band stays exactly empty, nothing bypasses the curve.
        if (c.dosage == 0.0)
            for (float v : m.retardGrave[0])
                ASSERT_EQ(v, 0.0f) << c.coupe;
        else
            EXPECT_GT(*std::max_element(m.retardGrave[0].begin(), m.retardGrave[0].end()), 0.0f);
    }
}

// Under the low cut the bass bypasses the curve and comes back in phase.
TEST(Moteur, CoupeBasseEpargneLesGraves)
{
    const size_t n = 48000;
    const std::vector<float> x = sinus(n, 50.0, 0.5, 48000.0);
    auto residu = [&](float coupe)
    {
        Moteur m;
        m.preparer(48000.0, 1, 0, 0);
        Reglages r = reglages(4, 100.0f);
        r.coupeBas = coupe;
        const Rendu s = rendre(m, x, {}, r, 256);
        double e = 0.0, p = 0.0;
        for (size_t i = 24000; i < n; ++i)
        {
            const double d = static_cast<double>(s.g[i]) - x[i - m.latence];
            e += d * d;
            p += static_cast<double>(x[i]) * x[i];
        }
        return 10.0 * std::log10(e / p);
    };
    EXPECT_GT(residu(10.0f), -10.0);
    // What is left is mostly the style's colour filters acting on the bass too.
    EXPECT_LT(residu(1000.0f), -20.0);
}

TEST(Moteur, TonInclineDeSixDecibels)
{
    const size_t n = 48000;
    auto gainDb = [&](float ton, double f)
    {
        Moteur m;
        m.preparer(48000.0, 1, 0, 0);
        Reglages r = reglages(0, 0.0f);
        r.ton = ton;
        const std::vector<float> x = sinus(n, f, 0.25, 48000.0);
        const Rendu s = rendre(m, x, {}, r, 512);
        return 20.0 * std::log10(rms(s.g, 8000, n) / rms(x, 8000, n));
    };
    EXPECT_NEAR(gainDb(100.0f, 30.0), -6.0, 0.15);
    EXPECT_NEAR(gainDb(100.0f, 19000.0), 6.0, 0.6);
    EXPECT_NEAR(gainDb(-100.0f, 30.0), 6.0, 0.15);
    EXPECT_NEAR(gainDb(-100.0f, 19000.0), -6.0, 0.6);
    // The two halves meet at 0 dB at 1 kHz (the split sits at 1 kHz times the gain).
    EXPECT_NEAR(gainDb(100.0f, 1000.0), 0.0, 0.1);
    EXPECT_NEAR(gainDb(-100.0f, 1000.0), 0.0, 0.1);
    EXPECT_NEAR(gainDb(0.0f, 19000.0), 0.0, 0.05);
}

// Auto gain: a quieter wet is lifted to the input loudness; a much louder one is lowered
// by 6 dB at most.
TEST(Moteur, GainAutomatique)
{
    const size_t n = 96000;
    const std::vector<float> x = sinus(n, 500.0, 0.5, 48000.0);
    auto rendreAvec = [&](bool autoGain, const std::vector<float>& entree, const Reglages& base)
    {
        Moteur m;
        m.preparer(48000.0, 1, 0, 0);
        Reglages r = base;
        r.autoGain = autoGain;
        Rendu s = rendre(m, entree, {}, r, 512);
        return std::make_pair(s, m.gainAutoDb);
    };
    // Fuzz at this drive leaves the wet about 10 dB quieter than the input.
    const Reglages fuzz = reglages(4, 75.0f);
    const double avant = 10.0 * std::log10(sonieK48(rendreAvec(false, x, fuzz).first.g, 48000, n) /
                                           sonieK48(x, 48000, n));
    ASSERT_NEAR(avant, -10.0, 1.0);
    const auto [s, gain] = rendreAvec(true, x, fuzz);
    const double apres = 10.0 * std::log10(sonieK48(s.g, 48000, n) / sonieK48(x, 48000, n));
    EXPECT_NEAR(apres, 0.0, 0.2);
    EXPECT_NEAR(gain, -avant, 0.2);

    // Bit at 3 bits turns a small wobble around a step boundary into a full-step square
    // wave: the wet is far louder than the input, the correction stops at -6 dB.
    std::vector<float> bord(n);
    for (size_t i = 0; i < n; ++i)
        bord[i] = 0.125f + 0.01f * std::sin(2.0 * std::numbers::pi * 100.0 * i / 48000.0);
    const Reglages bit = reglages(5, 100.0f, -100.0f);
    const double fort = 10.0 * std::log10(sonieK48(rendreAvec(false, bord, bit).first.g, 48000, n) /
                                          sonieK48(bord, 48000, n));
    ASSERT_GT(fort, 12.0);
    const auto [s2, gain2] = rendreAvec(true, bord, bit);
    EXPECT_NEAR(gain2, -6.0, 0.01);
    EXPECT_GE(gain2, -6.0);
}

// A style change crossfades: no step larger than the signal's own sample-to-sample change.
TEST(Moteur, FonduDeStyleSansSaut)
{
    for (double fs : {44100.0, 48000.0})
    {
        const size_t n = static_cast<size_t>(fs);
        const std::vector<float> x = sinus(n, 440.0, 0.5, fs);
        Moteur m;
        m.preparer(fs, 1, 0, 0);
        std::vector<float> y = x;
        const size_t bascule = n / 2 + 7;
        for (size_t debut = 0; debut < n; debut += 100)
        {
            const Reglages r = reglages(debut < bascule ? 0 : 4, 60.0f);
            float* canaux[2] = {y.data() + debut, nullptr};
            m.traiter(canaux, 1, static_cast<int>(std::min<size_t>(100, n - debut)), r, nullptr);
        }
        auto pasMax = [&](size_t debut, size_t fin)
        {
            double p = 0.0;
            for (size_t i = debut; i < fin; ++i)
                p = std::max(p, std::fabs(static_cast<double>(y[i]) - y[i - 1]));
            return p;
        };
        const size_t fondu = static_cast<size_t>(0.03 * fs) + 200;
        const double regime = std::max(pasMax(4000, bascule), pasMax(bascule + fondu, n));
        EXPECT_LE(pasMax(bascule, bascule + fondu), regime * 1.02) << fs;
        EXPECT_EQ(m.styleCourant, 4);
        EXPECT_EQ(m.fondu, 1.0);
    }
}

TEST(Moteur, RepreparerRepartDuSilence)
{
    const Reglages fort = reglages(3, 100.0f, 80.0f);
    Reglages r = reglages(1, 45.0f, 20.0f);
    r.ton = 30.0f;
    r.autoGain = true;
    Moteur m;
    m.preparer(48000.0, 2, 0, 0);
    rendre(m, bruit(5000, 1.0, 8), bruit(5000, 1.0, 9), fort, 333);
    m.preparer(48000.0, 2, 0, 0);
    const Rendu silence =
        rendre(m, std::vector<float>(700, 0.0f), std::vector<float>(700, 0.0f), r, 256);
    for (size_t i = 0; i < 700; ++i)
        ASSERT_TRUE(memeBits(silence.g[i], 0.0f) && memeBits(silence.d[i], 0.0f)) << i;

    // And then exactly like a fresh engine, settings applied without gliding.
    m.preparer(48000.0, 2, 0, 0);
    Moteur neuf;
    neuf.preparer(48000.0, 2, 0, 0);
    const std::vector<float> g = bruit(3000, 0.7, 10), d = bruit(3000, 0.7, 11);
    EXPECT_EQ(rendre(m, g, d, r, 128).g, rendre(neuf, g, d, r, 128).g);
}

// NaN, infinities, denormals and full-scale squares: no crash, and the output is finite
// again 64 samples after the bad input has left the engine. The linear-phase chain spans
// about twice the latency (its FIR windows reach a latency either side of the delay).
TEST(Moteur, AudioHostile)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int style = 0; style < 6; ++style)
    {
        Moteur m;
        m.preparer(48000.0, 2, 0, 0);
        Reglages r = reglages(style, 100.0f, 50.0f);
        r.ton = 60.0f;
        r.coupeBas = 150.0f;
        r.autoGain = true;
        std::vector<float> x = sinus(20000, 220.0, 0.5, 48000.0);
        std::vector<std::pair<size_t, size_t>> mauvais;
        auto abimer = [&](size_t debut, size_t longueur, auto valeur)
        {
            for (size_t i = debut; i < debut + longueur; ++i)
                x[i] = valeur(i);
            mauvais.push_back({debut, debut + longueur});
        };
        abimer(1000, 50, [&](size_t) { return nan; });
        abimer(3000, 1, [&](size_t) { return inf; });
        abimer(5000, 7, [&](size_t) { return -inf; });
        abimer(7000, 40, [&](size_t i) { return i % 2 ? inf : -inf; });
        abimer(9000, 10, [&](size_t i) { return i % 3 ? 3e38f : -3e38f; });
        for (size_t i = 11000; i < 13000; ++i)
            x[i] = 1e-41f * ((i / 3) % 2 ? 1.0f : -1.0f);
        for (size_t i = 14000; i < 17000; ++i)
            x[i] = (i / 24) % 2 ? 1.0f : -1.0f;
        const Rendu s = rendre(m, x, x, r, 256);
        size_t propreDes = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            for (const auto& [debut, fin] : mauvais)
                if (i >= debut && i < fin + 2 * m.latence + 64)
                    propreDes = fin + 2 * m.latence + 64;
            if (i >= propreDes)
            {
                ASSERT_TRUE(std::isfinite(s.g[i])) << style << ' ' << i;
                ASSERT_TRUE(std::isfinite(s.d[i])) << style << ' ' << i;
                ASSERT_TRUE(std::isfinite(s.ajout[i])) << style << ' ' << i;
            }
        }
        EXPECT_TRUE(std::isfinite(m.gainAutoDb));
        EXPECT_TRUE(std::isfinite(m.correctionDb));
        EXPECT_LT(std::fabs(s.g.back()), 4.0f);
    }
}

// Style automation lands on the 32-sample grid: a style asked for anywhere in the slice before
// a boundary starts its crossfade at that boundary, whichever pair of banks it belongs to, and
// nothing moves before it (asked for 13 samples early, the output is the same, bit for bit).
// It starts from banks that have run on every sample: while Warm (no pre-filter) plays with
// the low cut off, the pre-filter and emphasis banks of every style are fed the input itself,
// and at the boundary their states are those of a direct-form run over the input, bit for bit.
TEST(Moteur, StyleAutomatiseDemarreAuBord)
{
    using BS = Moteur::BancStyle;
    const double fs = 48000.0;
    constexpr size_t BORD = 151 * Moteur::TRANCHE, AVANCE = 13;
    const size_t n = BORD + static_cast<size_t>(0.04 * fs);
    const std::vector<float> entrees[2] = {bruit(n, 0.5, 71), bruit(n, 0.5, 72)};
    for (int vers : {2, 3, 4, 5})
    {
        const auto etatsAttendus = [&](const Moteur& m, int c)
        {
            const BS& banc = m.bancs[vers];
            double etats[3][2] = {}; // pre-filter, emphasis 1, emphasis 2
            for (size_t i = 0; i < BORD; ++i)
            {
                const double x = entrees[c][i];
                if (banc.actifPre)
                    saturateur::pasBiquad(banc.filtres[BS::Pre], etats[0][0], etats[0][1], x);
                const double e = banc.actifEmphase1
                                     ? saturateur::pasBiquad(banc.filtres[BS::Emphase1],
                                                             etats[1][0], etats[1][1], x)
                                     : x;
                if (banc.actifEmphase2)
                    saturateur::pasBiquad(banc.filtres[BS::Emphase2], etats[2][0], etats[2][1], e);
            }
            return std::vector<double>(&etats[0][0], &etats[0][0] + 6);
        };
        // Calls cut at `coupes`, the new style asked for from `demande` on.
        auto rendre = [&](size_t demande, std::vector<size_t> coupes)
        {
            Moteur m;
            m.preparer(fs, 2, 0, 0);
            std::vector<float> a = entrees[0], b = entrees[1];
            coupes.push_back(n);
            for (size_t debut = 0, k = 0; debut < n; debut = coupes[k++])
            {
                if (debut == BORD)
                {
                    EXPECT_EQ(m.styleCourant, 0);
                    EXPECT_EQ(m.fondu, 1.0);
                    for (int c = 0; c < 2; ++c)
                    {
                        const int filtres[3] = {BS::Pre, BS::Emphase1, BS::Emphase2};
                        std::vector<double> obtenus;
                        for (int f : filtres)
                            for (int v = 0; v < 2; ++v)
                                obtenus.push_back(m.paquets.etats[f][v][vers][c]);
                        EXPECT_EQ(obtenus, etatsAttendus(m, c)) << vers << ' ' << c;
                    }
                }
                if (debut == BORD + 1)
                {
                    // The crossfade's first step was the boundary's sample.
                    EXPECT_EQ(m.styleCourant, vers);
                    EXPECT_EQ(m.fondu, m.pasFondu);
                }
                Reglages r = reglages(debut >= demande ? vers : 0, 60.0f, 20.0f);
                r.ton = 30.0f;
                float* p[2] = {a.data() + debut, b.data() + debut};
                m.traiter(p, 2, static_cast<int>(coupes[k] - debut), r, nullptr);
            }
            EXPECT_EQ(m.styleCourant, vers);
            EXPECT_EQ(m.fondu, 1.0);
            return std::pair{a, b};
        };
        const auto auBord = rendre(BORD, {BORD, BORD + 1});
        const auto enAvance = rendre(BORD - AVANCE, {BORD - AVANCE, BORD, BORD + 1});
        for (size_t i = 0; i < n; ++i)
        {
            ASSERT_TRUE(memeBits(auBord.first[i], enAvance.first[i])) << vers << ' ' << i;
            ASSERT_TRUE(memeBits(auBord.second[i], enAvance.second[i])) << vers << ' ' << i;
        }
    }
}

// The measured saturation runs the engine for its energies only: the same sums, bit for bit,
// without the stages that only shape the audio, and the audio left untouched.
TEST(Moteur, MesureSeuleMemesEnergies)
{
    const std::vector<float> g = bruit(9000, 0.6, 51), d = sinus(9000, 180.0, 0.5, 48000.0);
    for (int style = 0; style < 6; ++style)
        for (int canaux : {1, 2})
        {
            Reglages r = reglages(style, 30.0f + 10.0f * style);
            r.coupeBas = 90.0f;
            Moteur complet, mesure;
            mesure.mesureSeule = true;
            for (Moteur* m : {&complet, &mesure})
                m->preparer(48000.0, canaux, 4, 0);
            rendre(complet, g, canaux == 2 ? d : std::vector<float>{}, r, 4096);
            const Rendu s = rendre(mesure, g, canaux == 2 ? d : std::vector<float>{}, r, 4096);
            EXPECT_EQ(mesure.energieAjout, complet.energieAjout) << style << ' ' << canaux;
            EXPECT_EQ(mesure.energieSec, complet.energieSec) << style << ' ' << canaux;
            EXPECT_GT(mesure.energieAjout, 0.0);
            EXPECT_EQ(s.g, g);
        }
}
