#include "engine/BancsPaires.h"
#include "engine/BiquadsCanaux.h"
#include "engine/Bornes.h"
#include "engine/Moteur.h"
#include "engine/Vectoriel.h"

#include <cmath>
#include <cstring>

namespace saturateur
{

namespace
{

using canaux::biquad4;
using namespace bancs;

} // namespace

// Dry delay, low-cut split, pre-filter, reference delay, emphasis and level envelope.
template <int nc> VELMORA_CLONES void Moteur::entree(float* const* canauxAudio, int n) noexcept
{
    const Masques masques(paquets, nc);
    const double racine2 = amortissement;
    const double attaque = coefAttaque, relache = coefRelache;
    // The recursions run on locals for the slice, not through the object's memory.
    double i1[2] = {ic1[0], ic1[1]}, i2[2] = {ic2[0], ic2[1]}, niv[2] = {niveau[0], niveau[1]};
    double niveaux[2][TRANCHE];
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
            // Attack or release picked by a select, not a branch (mispredicted all the time) nor
            // an indexed load (a memory round trip on this recursion's path).
            const double coef = niv[c] < s2 ? attaque : relache;
            niv[c] += (s2 - niv[c]) * coef;
            niveaux[c][j] = niv[c];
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
    // Only Tube's bias follows the level (the peak of a sine of the same power); the roots
    // run here, in vector registers, off the sample loop.
    if (styleCourant == Tube || styleSortant == Tube)
        for (int c = 0; c < nc; ++c)
            for (int j = 0; j < n; ++j)
                enveloppe[c][j] = static_cast<float>(std::sqrt(niveaux[c][j]));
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
            if (std::fabs(w[c]) < SEUIL_NUL)
                w[c] = 0.0;
        }

        double de[NB_STYLES][2];
        passerBancs<nc == 1>(paquets, masques, BS::Desemphase2, BS::Desemphase1, w, de);

        // The added signal and the dry one, band-limited for the meters, side by side.
        double bandes[2][2] = {{0.0, 0.0}, {0.0, 0.0}}, m[2] = {0.0, 0.0};
        double(&dL)[2] = bandes[0];
        const double(&sL)[2] = bandes[1];
        for (int c = 0; c < nc; ++c)
        {
            const double e = fondre(de[sortant][c], de[courantStyle][c], f);
            const double d = e - reference[c][k];
            cont[c] += (d - cont[c]) * coefContinu;
            dL[c] = d - cont[c];
            bandes[1][c] = sec[c][k];
            m[c] = e - cont[c] + grave[c][k];
        }
        if (nc == 2)
        {
            biquad4(pb, passeBas.etats[0], bandes);
            biquad4(pb, passeBas.etats[1], bandes);
        }
        else // a mono call leaves channel 1's states alone
            for (auto& section : passeBas.etats)
                for (int sig = 0; sig < 2; ++sig)
                    bandes[sig][0] =
                        pasBiquad(pb, section[0][sig][0], section[1][sig][0], bandes[sig][0]);
        ajout[k] = dL[0];
        for (int c = 0; c < nc; ++c)
        {
            if (c > 0)
                ajout[k] += dL[c];
            eAjout += dL[c] * dL[c];
            eSec += sL[c] * sL[c];
        }

        if (mesureSeule)
            continue;
        double co[NB_STYLES][2];
        passerBancs<nc == 1>(paquets, masques, BS::Couleur1, BS::Couleur2, m, co);

        const double g = tilt ? gainTonAvant + (gainTon - gainTonAvant) * (phaseGrille + k + 1) /
                                                   static_cast<double>(TRANCHE)
                              : 1.0;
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
