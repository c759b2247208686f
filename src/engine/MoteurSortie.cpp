#include "BiquadsCanaux.h"
#include "Moteur.h"

#include <cmath>

namespace saturateur
{

using canaux::biquad;

// Loudness matching, mix and output gain.
void Moteur::sortie(float* const* canauxAudio, int nbCanaux, int n, float* ajoutSortie) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        double kd[2] = {sec[0][j], sec[1][j]}, kw[2] = {humide[0][j], humide[1][j]};
        if (nbCanaux == 2)
        {
            for (int e = 0; e < 2; ++e)
            {
                biquad<2>(ponderation.etages[e], ponderation.etats[0][e], kd);
                biquad<2>(ponderation.etages[e], ponderation.etats[1][e], kw);
            }
        }
        else
        {
            for (int e = 0; e < 2; ++e)
            {
                biquad<1>(ponderation.etages[e], ponderation.etats[0][e], kd);
                biquad<1>(ponderation.etages[e], ponderation.etats[1][e], kw);
            }
        }
        double sd = 0.0, sw = 0.0;
        for (int c = 0; c < nbCanaux; ++c)
        {
            sd += kd[c] * kd[c];
            sw += kw[c] * kw[c];
        }
        sonieSeche += (sd / nbCanaux - sonieSeche) * coefSonie;
        sonieHumide += (sw / nbCanaux - sonieHumide) * coefSonie;
        if (sonieSeche > 0.00000001 && sonieHumide > 1e-30)
        {
            // 10 log10 of the ratio, clamped to -6..+24 dB (no logarithm needed outside).
            const double rapport = sonieSeche / sonieHumide;
            const double ecart = rapport >= 251.18864315095797 ? 24.0
                                 : rapport <= 0.25118864315095796
                                     ? -6.0
                                     : 4.342944819032518 * std::log(rapport);
            correctionDb += (ecart - correctionDb) * coefCorrection;
        }

        const double a = autoEch[j] * correctionDb;
        // 10^(a / 20) as an exponential (cheaper than pow); exactly 1 at 0 dB.
        const double ga = a == 0.0 ? 1.0 : std::exp(a * 0.11512925464970228);
        const double mx = mixEch[j], go = gainSortieEch[j];
        for (int c = 0; c < nbCanaux; ++c)
        {
            const double s = sec[c][j];
            double out;
            if (mx != 0.0)
            {
                out = (humide[c][j] * ga - s) * mx + s;
                if (go != 1.0)
                    out *= go;
            }
            else if (go != 1.0)
                out = s * go;
            else
                out = s;
            canauxAudio[c][j] = static_cast<float>(out);
        }
        if (ajoutSortie != nullptr)
            ajoutSortie[j] = static_cast<float>(ajout[j] / nbCanaux * ga * mx * go);
        gainAutoDb = a;
    }
}

namespace
{

// The two state values of one channel of a biquad.
void nettoyerBiquad(double (&s)[2][2], int c) noexcept
{
    if (!std::isfinite(s[0][c]) || !std::isfinite(s[1][c]) || std::fabs(s[0][c]) >= 1e15 ||
        std::fabs(s[1][c]) >= 1e15)
    {
        s[0][c] = s[1][c] = 0.0;
        return;
    }
    for (int i = 0; i < 2; ++i)
        if (std::fabs(s[i][c]) < 1e-30)
            s[i][c] = 0.0;
}

// The packed bank states, every style and channel of one filter: the same rule as
// nettoyerBiquad, written without branches so that it runs in vector registers.
void nettoyerPaquet(double (&e)[2][NB_STYLES][2]) noexcept
{
    double* a = &e[0][0][0];
    double* b = &e[1][0][0];
    for (int l = 0; l < 2 * NB_STYLES; ++l)
    {
        const double fa = std::fabs(a[l]), fb = std::fabs(b[l]);
        // NaN and infinities fail the "below" tests too.
        const bool perdu = !(fa < 1e15) || !(fb < 1e15);
        a[l] = perdu || fa < 1e-30 ? 0.0 : a[l];
        b[l] = perdu || fb < 1e-30 ? 0.0 : b[l];
    }
}

// NaN fails the "below" test and is cleared too.
void nettoyerValeur(double& v) noexcept
{
    const double a = std::fabs(v);
    if (!(a < 1e15) || a < 1e-30)
        v = 0.0;
}

} // namespace

// Every 32 samples: clear denormals and runaway or non-finite states.
void Moteur::nettoyer() noexcept
{
    for (auto& filtre : paquets.etats)
        nettoyerPaquet(filtre);
    for (int c = 0; c < 2; ++c)
    {
        for (auto& signal : ponderation.etats)
            for (auto& etage : signal)
                nettoyerBiquad(etage, c);
        for (auto& signal : passeBas.etats)
            for (auto& section : signal)
                nettoyerBiquad(section, c);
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
