#include "Moteur.h"

#include <cmath>
#include <cstring>

namespace saturateur
{

namespace
{

// Transposed direct form II on NC channels side by side; s[0], s[1] hold the two state
// values of each channel, x the channels' samples, replaced by the outputs.
template <int NC> inline void biquad(const Biquad& b, double (&s)[2][2], double (&x)[2]) noexcept
{
    for (int c = 0; c < NC; ++c)
    {
        const double y = b.b0 * x[c] + s[0][c];
        s[0][c] = b.b1 * x[c] - b.a1 * y + s[1][c];
        s[1][c] = b.b2 * x[c] - b.a2 * y;
        x[c] = y;
    }
}

#if defined(__GNUC__)
// Both channels in one vector register: the same operations per channel, so the same bits.
typedef double V2 __attribute__((vector_size(16)));

template <> inline void biquad<2>(const Biquad& b, double (&s)[2][2], double (&x)[2]) noexcept
{
    V2 xv, s0, s1;
    std::memcpy(&xv, x, sizeof xv);
    std::memcpy(&s0, s[0], sizeof s0);
    std::memcpy(&s1, s[1], sizeof s1);
    const V2 y = b.b0 * xv + s0;
    s0 = b.b1 * xv - b.a1 * y + s1;
    s1 = b.b2 * xv - b.a2 * y;
    std::memcpy(s[0], &s0, sizeof s0);
    std::memcpy(s[1], &s1, sizeof s1);
    std::memcpy(x, &y, sizeof y);
}
#endif

inline double fondre(double a, double b, double w) noexcept
{
    return a + (b - a) * w;
}

} // namespace

// Dry delay, low-cut split, pre-filter, reference delay, emphasis and level envelope.
template <int NC> void Moteur::entree(float* const* canauxAudio, int n) noexcept
{
    using BS = BancStyle;
    const double racine2 = amortissement;
    int pos = posRetard;
    for (int j = 0; j < n; ++j)
    {
        const double f = fonduEch[j];
        const double dosage = dosageCoupe[j];
        double xe[2], h[2];
        for (int c = 0; c < NC; ++c)
        {
            xe[c] = canauxAudio[c][j];
            sec[c][j] = retardSec[c][pos];
            retardSec[c][pos] = canauxAudio[c][j];

            const double t = xe[c] - ic2[c];
            const double bp = a1 * ic1[c] + a2 * t;
            const double lp = ic2[c] + a2 * ic1[c] + a3 * t;
            ic1[c] = 2.0 * bp - ic1[c];
            ic2[c] = 2.0 * lp - ic2[c];
            h[c] = dosage == 0.0 ? xe[c] : xe[c] + dosage * (-racine2 * bp - lp);
            grave[c][j] = retardGrave[c][pos];
            retardGrave[c][pos] = static_cast<float>(xe[c] - h[c]);
        }

        // Every bank runs, so that a crossfade never starts from a cold filter.
        double pre[NB_STYLES][2];
        for (int s = 0; s < NB_STYLES; ++s)
        {
            for (int c = 0; c < NC; ++c)
                pre[s][c] = h[c];
            if (bancs[s].actifPre)
                biquad<NC>(bancs[s].filtres[BS::Pre], bancs[s].etats[BS::Pre], pre[s]);
        }
        double C[2];
        for (int c = 0; c < NC; ++c)
        {
            C[c] = fondre(pre[styleSortant][c], pre[styleCourant][c], f);
            reference[c][j] = retardReference[c][pos];
            retardReference[c][pos] = static_cast<float>(C[c]);
        }

        double emph[NB_STYLES][2];
        for (int s = 0; s < NB_STYLES; ++s)
        {
            BancStyle& banc = bancs[s];
            for (int c = 0; c < NC; ++c)
                emph[s][c] = C[c];
            if (banc.actifEmphase1)
                biquad<NC>(banc.filtres[BS::Emphase1], banc.etats[BS::Emphase1], emph[s]);
            if (banc.actifEmphase2)
                biquad<NC>(banc.filtres[BS::Emphase2], banc.etats[BS::Emphase2], emph[s]);
        }
        for (int c = 0; c < NC; ++c)
        {
            const double u = fondre(emph[styleSortant][c], emph[styleCourant][c], f);
            entreeCourbe[c][j] = std::fabs(u) < 1e-20 ? 0.0f : static_cast<float>(u);
            const double s2 = 2.0 * u * u;
            niveau[c] += (s2 - niveau[c]) * (niveau[c] < s2 ? coefAttaque : coefRelache);
            enveloppe[c][j] = static_cast<float>(std::sqrt(niveau[c]));
        }

        if (++pos == latence)
            pos = 0;
    }
}

// De-emphasis, the added signal and its measurement, DC removal, low band, colour, tilt.
template <int NC> void Moteur::cheminHumide(int n) noexcept
{
    using BS = BancStyle;
    const int phaseGrille = static_cast<int>(compteur % TRANCHE);
    const bool tilt = gainTon != 1.0 || gainTonAvant != 1.0;
    const Biquad& pb = passeBas.coefs;
    for (int k = 0; k < n; ++k)
    {
        const double f = fonduEch[k];
        double w[2];
        for (int c = 0; c < NC; ++c)
        {
            w[c] = humide[c][k];
            if (std::fabs(w[c]) < 1e-30)
                w[c] = 0.0;
        }

        double de[NB_STYLES][2];
        for (int s = 0; s < NB_STYLES; ++s)
        {
            BancStyle& banc = bancs[s];
            for (int c = 0; c < NC; ++c)
                de[s][c] = w[c];
            if (banc.actifEmphase2)
                biquad<NC>(banc.filtres[BS::Desemphase2], banc.etats[BS::Desemphase2], de[s]);
            if (banc.actifEmphase1)
                biquad<NC>(banc.filtres[BS::Desemphase1], banc.etats[BS::Desemphase1], de[s]);
        }

        double e[2], dL[2], sL[2], m[2];
        for (int c = 0; c < NC; ++c)
        {
            e[c] = fondre(de[styleSortant][c], de[styleCourant][c], f);
            const double d = e[c] - reference[c][k];
            continu[c] += (d - continu[c]) * coefContinu;
            dL[c] = d - continu[c];
            sL[c] = sec[c][k];
            m[c] = e[c] - continu[c] + grave[c][k];
        }
        // The added signal and the dry one, band-limited, for the meters.
        biquad<NC>(pb, passeBas.etats[0][0], dL);
        biquad<NC>(pb, passeBas.etats[0][1], dL);
        biquad<NC>(pb, passeBas.etats[1][0], sL);
        biquad<NC>(pb, passeBas.etats[1][1], sL);
        ajout[k] = dL[0];
        for (int c = 0; c < NC; ++c)
        {
            if (c > 0)
                ajout[k] += dL[c];
            energieAjout += dL[c] * dL[c];
            energieSec += sL[c] * sL[c];
        }

        double co[NB_STYLES][2];
        for (int s = 0; s < NB_STYLES; ++s)
        {
            BancStyle& banc = bancs[s];
            for (int c = 0; c < NC; ++c)
                co[s][c] = m[c];
            if (banc.actifCouleur1)
                biquad<NC>(banc.filtres[BS::Couleur1], banc.etats[BS::Couleur1], co[s]);
            if (banc.actifCouleur2)
                biquad<NC>(banc.filtres[BS::Couleur2], banc.etats[BS::Couleur2], co[s]);
        }

        const double g =
            tilt ? gainTonAvant + (gainTon - gainTonAvant) * (phaseGrille + k + 1) / 32.0 : 1.0;
        for (int c = 0; c < NC; ++c)
        {
            const double col = fondre(co[styleSortant][c], co[styleCourant][c], f);
            double resultat;
            if (tilt)
            {
                const double v = (col - etatTon[c]) * coefTon;
                const double lp = etatTon[c] + v;
                resultat = (col - lp) * g + lp / g;
                etatTon[c] = lp + v;
            }
            else
            {
                resultat = col;
                etatTon[c] = col;
            }
            humide[c][k] = static_cast<float>(resultat);
        }
    }
}

template void Moteur::entree<1>(float* const*, int) noexcept;
template void Moteur::entree<2>(float* const*, int) noexcept;
template void Moteur::cheminHumide<1>(int) noexcept;
template void Moteur::cheminHumide<2>(int) noexcept;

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
    for (int c = 0; c < 2; ++c)
    {
        for (BancStyle& banc : bancs)
            for (auto& filtre : banc.etats)
                nettoyerBiquad(filtre, c);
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
