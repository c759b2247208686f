#include "BiquadsCanaux.h"
#include "Moteur.h"
#include "Vectoriel.h"

#include <cmath>
#include <cstring>

namespace saturateur
{

namespace
{

using canaux::biquad;

inline double fondre(double a, double b, double w) noexcept
{
    return a + (b - a) * w;
}

using BS = Moteur::BancStyle;
constexpr int NB_PAIRES = NB_STYLES / 2;

// Which lanes of the banks' filters run in this call: a filter's enable flag, and the
// channel taking part (a mono call leaves channel 1 untouched).
struct Masques
{
    alignas(32) long long lanes[BS::NbFiltres][NB_STYLES][2];
    bool paire[BS::NbFiltres][NB_PAIRES];

    Masques(const Moteur::Paquets& p, int nc) noexcept
    {
        for (int f = 0; f < BS::NbFiltres; ++f)
        {
            for (int s = 0; s < NB_STYLES; ++s)
                for (int c = 0; c < 2; ++c)
                    lanes[f][s][c] = c < nc ? p.actif[f][s][c] : 0LL;
            for (int q = 0; q < NB_PAIRES; ++q)
                paire[f][q] = lanes[f][2 * q][0] != 0 || lanes[f][2 * q + 1][0] != 0;
        }
    }
};

// One filter of a pair of styles on both channels, lanes (style 2q channel 0, channel 1,
// style 2q + 1 channel 0, channel 1), in transposed direct form II: the same operations per
// lane as one biquad on one channel. With Masque, lanes whose mask is clear pass x through and
// keep their state (a mono call must leave channel 1 alone). Without it every lane runs: a
// style whose filter is off holds the identity there (b0 = 1, the rest 0, states 0), which
// passes any finite x exactly.
template <bool Masque>
[[gnu::always_inline]] inline void biquadPaire(Moteur::Paquets& p, const Masques& m, int f, int q,
                                               double* x) noexcept
{
    // x[0..3] are (channel 0, channel 1, channel 0, channel 1) of the input.
    const int st = 2 * q;
#if defined(__GNUC__)
    typedef double V4 __attribute__((vector_size(32)));
    typedef long long M4 __attribute__((vector_size(32)));
    auto lire = [](const void* a)
    {
        V4 v;
        std::memcpy(&v, a, sizeof v);
        return v;
    };
    auto choisir = [](M4 masque, V4 oui, V4 non)
    {
        return reinterpret_cast<V4>((reinterpret_cast<M4>(oui) & masque) |
                                    (reinterpret_cast<M4>(non) & ~masque));
    };
    M4 masque;
    std::memcpy(&masque, &m.lanes[f][st][0], sizeof masque);
    // Built from scalars: a wide load of narrow stores stalls.
    const V4 xv = {x[0], x[1], x[2], x[3]};
    const V4 s0 = lire(&p.etats[f][0][st][0]), s1 = lire(&p.etats[f][1][st][0]);
    const V4 b0 = lire(&p.coefs[f][0][st][0]), b1 = lire(&p.coefs[f][1][st][0]),
             b2 = lire(&p.coefs[f][2][st][0]), a1 = lire(&p.coefs[f][3][st][0]),
             a2 = lire(&p.coefs[f][4][st][0]);
    const V4 y = b0 * xv + s0;
    const V4 n0 = b1 * xv - a1 * y + s1;
    const V4 n1 = b2 * xv - a2 * y;
    if (Masque)
    {
        const V4 e0 = choisir(masque, n0, s0), e1 = choisir(masque, n1, s1),
                 r = choisir(masque, y, xv);
        std::memcpy(&p.etats[f][0][st][0], &e0, sizeof e0);
        std::memcpy(&p.etats[f][1][st][0], &e1, sizeof e1);
        std::memcpy(x, &r, sizeof r);
    }
    else
    {
        std::memcpy(&p.etats[f][0][st][0], &n0, sizeof n0);
        std::memcpy(&p.etats[f][1][st][0], &n1, sizeof n1);
        std::memcpy(x, &y, sizeof y);
    }
#else
    for (int l = 0; l < 4; ++l)
    {
        const int s = st + l / 2, c = l % 2;
        if (Masque && m.lanes[f][s][c] == 0)
            continue;
        double* e = &p.etats[f][0][s][c];
        double* e1 = &p.etats[f][1][s][c];
        const double y = p.coefs[f][0][s][c] * x[l] + *e;
        *e = p.coefs[f][1][s][c] * x[l] - p.coefs[f][3][s][c] * y + *e1;
        *e1 = p.coefs[f][2][s][c] * x[l] - p.coefs[f][4][s][c] * y;
        x[l] = y;
    }
#endif
}

// Runs the filters f1 then f2 (either may be NbFiltres: none) of every bank on the same input
// x[channel]; out[style][channel] receives each bank's result. Masque for a mono call.
template <bool Masque>
[[gnu::always_inline]] inline void passerBancs(Moteur::Paquets& p, const Masques& m, int f1, int f2,
                                               const double* x,
                                               double (&out)[NB_STYLES][2]) noexcept
{
    for (int q = 0; q < NB_PAIRES; ++q)
    {
        alignas(32) double v[4] = {x[0], x[1], x[0], x[1]};
        if (f1 < BS::NbFiltres && m.paire[f1][q])
            biquadPaire<Masque>(p, m, f1, q, v);
        if (f2 < BS::NbFiltres && m.paire[f2][q])
            biquadPaire<Masque>(p, m, f2, q, v);
        std::memcpy(&out[2 * q][0], v, sizeof v);
    }
}

} // namespace

// Dry delay, low-cut split, pre-filter, reference delay, emphasis and level envelope.
template <int nc> VELMORA_CLONES void Moteur::entree(float* const* canauxAudio, int n) noexcept
{
    const Masques masques(paquets, nc);
    const double racine2 = amortissement;
    const double coefsEnveloppe[2] = {coefRelache, coefAttaque};
    // The recursions run on locals for the slice, not through the object's memory.
    double i1[2] = {ic1[0], ic1[1]}, i2[2] = {ic2[0], ic2[1]}, niv[2] = {niveau[0], niveau[1]};
    float* lignesSec[2] = {retardSec[0].data(), retardSec[1].data()};
    float* lignesGrave[2] = {retardGrave[0].data(), retardGrave[1].data()};
    float* lignesReference[2] = {retardReference[0].data(), retardReference[1].data()};
    const int sortant = styleSortant, courantStyle = styleCourant;
    int pos = posRetard;
    for (int j = 0; j < n; ++j)
    {
        const double f = fonduEch[j];
        const double dosage = dosageCoupe[j];
        double h[2] = {0.0, 0.0};
        for (int c = 0; c < nc; ++c)
        {
            const double xe = canauxAudio[c][j];
            sec[c][j] = lignesSec[c][pos];
            lignesSec[c][pos] = canauxAudio[c][j];

            const double t = xe - i2[c];
            const double bp = a1 * i1[c] + a2 * t;
            const double lp = i2[c] + a2 * i1[c] + a3 * t;
            i1[c] = 2.0 * bp - i1[c];
            i2[c] = 2.0 * lp - i2[c];
            h[c] = dosage == 0.0 ? xe : xe + dosage * (-racine2 * bp - lp);
            grave[c][j] = lignesGrave[c][pos];
            lignesGrave[c][pos] = static_cast<float>(xe - h[c]);
        }

        // Every bank runs, so that a crossfade never starts from a cold filter.
        double pre[NB_STYLES][2];
        passerBancs<nc == 1>(paquets, masques, BS::Pre, BS::NbFiltres, h, pre);
        double C[2] = {0.0, 0.0};
        for (int c = 0; c < nc; ++c)
        {
            C[c] = fondre(pre[sortant][c], pre[courantStyle][c], f);
            reference[c][j] = lignesReference[c][pos];
            lignesReference[c][pos] = static_cast<float>(C[c]);
        }

        double emph[NB_STYLES][2];
        passerBancs<nc == 1>(paquets, masques, BS::Emphase1, BS::Emphase2, C, emph);
        for (int c = 0; c < nc; ++c)
        {
            const double u = fondre(emph[sortant][c], emph[courantStyle][c], f);
            entreeCourbe[c][j] = std::fabs(u) < 1e-20 ? 0.0f : static_cast<float>(u);
            const double s2 = 2.0 * u * u;
            // Attack or release picked by index: a branch here would be mispredicted all the time.
            niv[c] += (s2 - niv[c]) * coefsEnveloppe[niv[c] < s2];
            enveloppe[c][j] = static_cast<float>(std::sqrt(niv[c]));
        }

        if (++pos == latence)
            pos = 0;
    }
    for (int c = 0; c < nc; ++c)
    {
        ic1[c] = i1[c];
        ic2[c] = i2[c];
        niveau[c] = niv[c];
    }
}

// De-emphasis, the added signal and its measurement, DC removal, low band, colour, tilt.
template <int nc> VELMORA_CLONES void Moteur::cheminHumide(int n) noexcept
{
    const Masques masques(paquets, nc);
    const int phaseGrille = static_cast<int>(compteur % TRANCHE);
    const bool tilt = gainTon != 1.0 || gainTonAvant != 1.0;
    const Biquad& pb = passeBas.coefs;
    // The recursions and sums run on locals for the slice, not through the object's memory.
    double cont[2] = {continu[0], continu[1]}, ton[2] = {etatTon[0], etatTon[1]};
    double eAjout = energieAjout, eSec = energieSec;
    const int sortant = styleSortant, courantStyle = styleCourant;
    for (int k = 0; k < n; ++k)
    {
        const double f = fonduEch[k];
        double w[2] = {0.0, 0.0};
        for (int c = 0; c < nc; ++c)
        {
            w[c] = humide[c][k];
            if (std::fabs(w[c]) < 1e-30)
                w[c] = 0.0;
        }

        double de[NB_STYLES][2];
        passerBancs<nc == 1>(paquets, masques, BS::Desemphase2, BS::Desemphase1, w, de);

        double dL[2] = {0.0, 0.0}, sL[2] = {0.0, 0.0}, m[2] = {0.0, 0.0};
        for (int c = 0; c < nc; ++c)
        {
            const double e = fondre(de[sortant][c], de[courantStyle][c], f);
            const double d = e - reference[c][k];
            cont[c] += (d - cont[c]) * coefContinu;
            dL[c] = d - cont[c];
            sL[c] = sec[c][k];
            m[c] = e - cont[c] + grave[c][k];
        }
        // The added signal and the dry one, band-limited, for the meters.
        if (nc == 2)
        {
            biquad<2>(pb, passeBas.etats[0][0], dL);
            biquad<2>(pb, passeBas.etats[0][1], dL);
            biquad<2>(pb, passeBas.etats[1][0], sL);
            biquad<2>(pb, passeBas.etats[1][1], sL);
        }
        else
        {
            biquad<1>(pb, passeBas.etats[0][0], dL);
            biquad<1>(pb, passeBas.etats[0][1], dL);
            biquad<1>(pb, passeBas.etats[1][0], sL);
            biquad<1>(pb, passeBas.etats[1][1], sL);
        }
        ajout[k] = dL[0];
        for (int c = 0; c < nc; ++c)
        {
            if (c > 0)
                ajout[k] += dL[c];
            eAjout += dL[c] * dL[c];
            eSec += sL[c] * sL[c];
        }

        double co[NB_STYLES][2];
        passerBancs<nc == 1>(paquets, masques, BS::Couleur1, BS::Couleur2, m, co);

        const double g =
            tilt ? gainTonAvant + (gainTon - gainTonAvant) * (phaseGrille + k + 1) / 32.0 : 1.0;
        for (int c = 0; c < nc; ++c)
        {
            const double col = fondre(co[sortant][c], co[courantStyle][c], f);
            double resultat;
            if (tilt)
            {
                const double v = (col - ton[c]) * coefTon;
                const double lp = ton[c] + v;
                resultat = (col - lp) * g + lp / g;
                ton[c] = lp + v;
            }
            else
            {
                resultat = col;
                ton[c] = col;
            }
            humide[c][k] = static_cast<float>(resultat);
        }
    }
    for (int c = 0; c < nc; ++c)
    {
        continu[c] = cont[c];
        etatTon[c] = ton[c];
    }
    energieAjout = eAjout;
    energieSec = eSec;
}

template void Moteur::entree<1>(float* const*, int) noexcept;
template void Moteur::entree<2>(float* const*, int) noexcept;
template void Moteur::cheminHumide<1>(int) noexcept;
template void Moteur::cheminHumide<2>(int) noexcept;

} // namespace saturateur
