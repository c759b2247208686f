#include "engine/BiquadsCanaux.h"
#include "engine/Bornes.h"
#include "engine/LogExpDouble.h"
#include "engine/Moteur.h"
#include "engine/Vectoriel.h"

#include <cmath>
#include <cstring>

namespace saturateur
{

using canaux::biquad;
using canaux::biquad4;

namespace
{

// The loudness difference in dB of a dry-to-wet ratio, clamped to -6..+24 dB, for n ratios
// (no logarithm needed outside the clamp).
VELMORA_CLONES
void ecartsDb(const double* rapports, double* ecarts, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const double r = rapports[j];
        const double l = 4.342944819032518 * rapide::logRapide(r);
        ecarts[j] = r >= 251.18864315095797 ? 24.0 : (r <= 0.25118864315095796 ? -6.0 : l);
    }
}

// 10^(a / 20) for n corrections in dB, exactly 1 at 0 dB.
VELMORA_CLONES
void gainsAuto(const double* a, double* ga, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const double e = rapide::expRapide(a[j] * 0.11512925464970228);
        ga[j] = a[j] == 0.0 ? 1.0 : e;
    }
}

// Dry + mix (wet x auto gain - dry), times the output gain, for one channel. Mix 0 gives the
// dry signal times the output gain, which is the dry signal itself, bit for bit, at 0 dB
// (multiplying by 1 is exact).
VELMORA_CLONES
void melanger(const float* sec, const float* humide, const double* ga, const double* mx,
              const double* go, float* sortie, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const double s = sec[j];
        const double m = ((humide[j] * ga[j] - s) * mx[j] + s) * go[j];
        sortie[j] = static_cast<float>(mx[j] != 0.0 ? m : s * go[j]);
    }
}

} // namespace

// Loudness matching, mix and output gain.
VELMORA_CLONES
void Moteur::sortie(float* const* canauxAudio, int nbCanaux, int n, float* ajoutSortie) noexcept
{
    // The loudness recursions, sample by sample; the ratio of each sample whose correction
    // moves.
    double rapports[TRANCHE] = {}, ecarts[TRANCHE], a[TRANCHE], ga[TRANCHE];
    bool bouge[TRANCHE];
    const Biquad& plateau = ponderation.etages[0];
    const Biquad& passeHaut = ponderation.etages[1];
    double seche = sonieSeche, humideK = sonieHumide;
    // 1 or 1/2: multiplying by it gives the quotient by the channel count bit for bit (a power
    // of two), without a division per sample.
    const double parCanal = nbCanaux == 2 ? 0.5 : 1.0;
    for (int j = 0; j < n; ++j)
    {
        double sd, sw;
        if (nbCanaux == 2)
        {
            double x[2][2] = {{sec[0][j], sec[1][j]}, {humide[0][j], humide[1][j]}};
            biquad4(plateau, ponderation.etats[0], x);
            biquad4(passeHaut, ponderation.etats[1], x);
            sd = x[0][0] * x[0][0] + x[0][1] * x[0][1];
            sw = x[1][0] * x[1][0] + x[1][1] * x[1][1];
        }
        else
        {
            double kd = sec[0][j], kw = humide[0][j];
            for (int e = 0; e < 2; ++e)
            {
                double(&s)[2][2][2] = ponderation.etats[e];
                kd = pasBiquad(ponderation.etages[e], s[0][0][0], s[1][0][0], kd);
                kw = pasBiquad(ponderation.etages[e], s[0][1][0], s[1][1][0], kw);
            }
            sd = kd * kd;
            sw = kw * kw;
        }
        seche += (sd * parCanal - seche) * coefSonie;
        humideK += (sw * parCanal - humideK) * coefSonie;
        bouge[j] = seche > 0.00000001 && humideK > SEUIL_NUL;
        rapports[j] = bouge[j] ? seche / humideK : 1.0;
    }
    sonieSeche = seche;
    sonieHumide = humideK;

    ecartsDb(rapports, ecarts, n);
    double correction = correctionDb;
    for (int j = 0; j < n; ++j)
    {
        if (bouge[j])
            correction += (ecarts[j] - correction) * coefCorrection;
        a[j] = autoEch[j] * correction;
    }
    correctionDb = correction;
    gainsAuto(a, ga, n);

    for (int c = 0; c < nbCanaux; ++c)
        melanger(sec[c], humide[c], ga, mixEch, gainSortieEch, canauxAudio[c], n);
    if (ajoutSortie != nullptr)
        for (int j = 0; j < n; ++j)
            ajoutSortie[j] =
                static_cast<float>(ajout[j] * parCanal * ga[j] * mixEch[j] * gainSortieEch[j]);
    gainAutoDb = a[n - 1];
}

namespace
{

// The two state values a, b of N biquad lanes side by side: both cleared when either is
// non-finite or has run away, each cleared when it is below the denormal threshold. Written
// without branches so that it runs in vector registers.
template <int N> void nettoyerLanes(double* a, double* b) noexcept
{
    for (int l = 0; l < N; ++l)
    {
        const double fa = std::fabs(a[l]), fb = std::fabs(b[l]);
        // NaN and infinities fail the "below" tests too.
        const bool perdu = !(fa < SEUIL_EMBALLEMENT) || !(fb < SEUIL_EMBALLEMENT);
        a[l] = perdu || fa < SEUIL_NUL ? 0.0 : a[l];
        b[l] = perdu || fb < SEUIL_NUL ? 0.0 : b[l];
    }
}

// The packed bank states, every style and channel of one filter.
void nettoyerPaquet(double (&e)[2][NB_STYLES][2]) noexcept
{
    nettoyerLanes<2 * NB_STYLES>(&e[0][0][0], &e[1][0][0]);
}

// One stage of four lanes (two signals of two channels): state value, signal, channel.
void nettoyerQuatre(double (&s)[2][2][2]) noexcept
{
    nettoyerLanes<4>(&s[0][0][0], &s[1][0][0]);
}

// NaN fails the "below" test and is cleared too.
void nettoyerValeur(double& v) noexcept
{
    const double a = std::fabs(v);
    if (!(a < SEUIL_EMBALLEMENT) || a < SEUIL_NUL)
        v = 0.0;
}

} // namespace

// Every 32 samples: clear denormals and runaway or non-finite states.
VELMORA_CLONES
void Moteur::nettoyer() noexcept
{
    for (auto& filtre : paquets.etats)
        nettoyerPaquet(filtre);
    for (auto& etage : ponderation.etats)
        nettoyerQuatre(etage);
    for (auto& section : passeBas.etats)
        nettoyerQuatre(section);
    for (int c = 0; c < 2; ++c)
    {
        nettoyerValeur(ic1[c]);
        nettoyerValeur(ic2[c]);
        nettoyerValeur(etatTon[c]);
        nettoyerValeur(continu[c]);
        nettoyerValeur(niveau[c]);
    }
    nettoyerValeur(sonieSeche);
    nettoyerValeur(sonieHumide);
    if (!std::isfinite(correctionDb))
        correctionDb = 0.0;
}

} // namespace saturateur
