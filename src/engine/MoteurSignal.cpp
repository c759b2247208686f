#include "Moteur.h"

#include <cmath>

namespace saturateur
{

namespace
{

// Transposed direct form II; s holds the two state values.
inline double biquad(const Biquad& b, double* s, double x) noexcept
{
    const double y = b.b0 * x + s[0];
    s[0] = b.b1 * x - b.a1 * y + s[1];
    s[1] = b.b2 * x - b.a2 * y;
    return y;
}

inline double fondre(double a, double b, double w) noexcept
{
    return a + (b - a) * w;
}

} // namespace

// Dry delay, low-cut split, pre-filter, reference delay, emphasis and level envelope.
void Moteur::entree(const float* x, int canal, int n) noexcept
{
    float* ligneSec = retardSec[canal].data();
    float* ligneGrave = retardGrave[canal].data();
    float* ligneReference = retardReference[canal].data();
    const double racine2 = amortissement;
    int pos = posRetard;
    for (int j = 0; j < n; ++j)
    {
        const double xe = x[j];
        sec[canal][j] = ligneSec[pos];
        ligneSec[pos] = x[j];

        const double t = xe - ic2[canal];
        const double bp = a1 * ic1[canal] + a2 * t;
        const double lp = ic2[canal] + a2 * ic1[canal] + a3 * t;
        ic1[canal] = 2.0 * bp - ic1[canal];
        ic2[canal] = 2.0 * lp - ic2[canal];
        const double dosage = dosageCoupe[j];
        const double h = dosage == 0.0 ? xe : xe + dosage * (-racine2 * bp - lp);
        grave[canal][j] = ligneGrave[pos];
        ligneGrave[pos] = static_cast<float>(xe - h);

        double pre[NB_STYLES];
        for (int s = 0; s < NB_STYLES; ++s)
        {
            BancStyle& banc = bancs[s];
            pre[s] = banc.actifPre ? biquad(banc.filtres[BancStyle::Pre],
                                            banc.etats[BancStyle::Pre][canal], h)
                                   : h;
        }
        const double C = fondre(pre[styleSortant], pre[styleCourant], fonduEch[j]);
        reference[canal][j] = ligneReference[pos];
        ligneReference[pos] = static_cast<float>(C);

        double emph[NB_STYLES];
        for (int s = 0; s < NB_STYLES; ++s)
        {
            BancStyle& banc = bancs[s];
            double v = C;
            if (banc.actifEmphase1)
                v = biquad(banc.filtres[BancStyle::Emphase1],
                           banc.etats[BancStyle::Emphase1][canal], v);
            if (banc.actifEmphase2)
                v = biquad(banc.filtres[BancStyle::Emphase2],
                           banc.etats[BancStyle::Emphase2][canal], v);
            emph[s] = v;
        }
        const double u = fondre(emph[styleSortant], emph[styleCourant], fonduEch[j]);
        entreeCourbe[canal][j] = std::fabs(u) < 1e-20 ? 0.0f : static_cast<float>(u);

        const double s2 = 2.0 * u * u;
        niveau[canal] += (s2 - niveau[canal]) * (niveau[canal] < s2 ? coefAttaque : coefRelache);
        enveloppe[canal][j] = static_cast<float>(std::sqrt(niveau[canal]));

        if (++pos == latence)
            pos = 0;
    }
}

// De-emphasis, the added signal and its measurement, DC removal, low band, colour, tilt.
void Moteur::cheminHumide(int canal, int n) noexcept
{
    const int phaseGrille = static_cast<int>(compteur % TRANCHE);
    const bool tilt = gainTon != 1.0 || gainTonAvant != 1.0;
    for (int k = 0; k < n; ++k)
    {
        double w = humide[canal][k];
        if (std::fabs(w) < 1e-30)
            w = 0.0;

        double de[NB_STYLES];
        for (int s = 0; s < NB_STYLES; ++s)
        {
            BancStyle& banc = bancs[s];
            double v = w;
            if (banc.actifEmphase2)
                v = biquad(banc.filtres[BancStyle::Desemphase2],
                           banc.etats[BancStyle::Desemphase2][canal], v);
            if (banc.actifEmphase1)
                v = biquad(banc.filtres[BancStyle::Desemphase1],
                           banc.etats[BancStyle::Desemphase1][canal], v);
            de[s] = v;
        }
        const double e = fondre(de[styleSortant], de[styleCourant], fonduEch[k]);

        const double d = e - reference[canal][k];
        continu[canal] += (d - continu[canal]) * coefContinu;
        const double dPropre = d - continu[canal];

        const Biquad& pb = passeBas.coefs;
        const double dL = biquad(pb, passeBas.etats[0][1][canal],
                                 biquad(pb, passeBas.etats[0][0][canal], dPropre));
        const double sL = biquad(pb, passeBas.etats[1][1][canal],
                                 biquad(pb, passeBas.etats[1][0][canal], sec[canal][k]));
        if (canal == 0)
            ajout[k] = dL;
        else
            ajout[k] += dL;
        energieAjout += dL * dL;
        energieSec += sL * sL;

        const double m = e - continu[canal] + grave[canal][k];
        double co[NB_STYLES];
        for (int s = 0; s < NB_STYLES; ++s)
        {
            BancStyle& banc = bancs[s];
            double v = m;
            if (banc.actifCouleur1)
                v = biquad(banc.filtres[BancStyle::Couleur1],
                           banc.etats[BancStyle::Couleur1][canal], v);
            if (banc.actifCouleur2)
                v = biquad(banc.filtres[BancStyle::Couleur2],
                           banc.etats[BancStyle::Couleur2][canal], v);
            co[s] = v;
        }
        const double c = fondre(co[styleSortant], co[styleCourant], fonduEch[k]);

        double resultat;
        if (tilt)
        {
            const double g = gainTonAvant + (gainTon - gainTonAvant) * (phaseGrille + k + 1) / 32.0;
            const double v = (c - etatTon[canal]) * coefTon;
            const double lp = etatTon[canal] + v;
            resultat = (c - lp) * g + lp / g;
            etatTon[canal] = lp + v;
        }
        else
        {
            resultat = c;
            etatTon[canal] = c;
        }
        humide[canal][k] = static_cast<float>(resultat);
    }
}

// Loudness matching, mix and output gain.
void Moteur::sortie(float* const* canauxAudio, int nbCanaux, int n, float* ajoutSortie) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        double sd = 0.0, sw = 0.0;
        for (int c = 0; c < nbCanaux; ++c)
        {
            const double kd =
                biquad(ponderation.etages[1], ponderation.etats[0][1][c],
                       biquad(ponderation.etages[0], ponderation.etats[0][0][c], sec[c][j]));
            const double kw =
                biquad(ponderation.etages[1], ponderation.etats[1][1][c],
                       biquad(ponderation.etages[0], ponderation.etats[1][0][c], humide[c][j]));
            sd += kd * kd;
            sw += kw * kw;
        }
        sonieSeche += (sd / nbCanaux - sonieSeche) * coefSonie;
        sonieHumide += (sw / nbCanaux - sonieHumide) * coefSonie;
        if (sonieSeche > 0.00000001 && sonieHumide > 1e-30)
        {
            double ecart = 10.0 * std::log10(sonieSeche / sonieHumide);
            ecart = ecart < -6.0 ? -6.0 : (ecart > 24.0 ? 24.0 : ecart);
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

void nettoyerBiquad(double* s) noexcept
{
    if (!std::isfinite(s[0]) || !std::isfinite(s[1]) || std::fabs(s[0]) >= 1e15 ||
        std::fabs(s[1]) >= 1e15)
    {
        s[0] = s[1] = 0.0;
        return;
    }
    for (int i = 0; i < 2; ++i)
        if (std::fabs(s[i]) < 1e-30)
            s[i] = 0.0;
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
    for (BancStyle& banc : bancs)
        for (auto& filtre : banc.etats)
            for (auto& canal : filtre)
                nettoyerBiquad(canal);
    for (auto& signal : ponderation.etats)
        for (auto& etage : signal)
            for (auto& canal : etage)
                nettoyerBiquad(canal);
    for (auto& signal : passeBas.etats)
        for (auto& section : signal)
            for (auto& canal : section)
                nettoyerBiquad(canal);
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
