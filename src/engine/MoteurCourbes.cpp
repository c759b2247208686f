#include "FormesCourbes.h"
#include "Moteur.h"

#include <cmath>

namespace saturateur
{

// One channel of one slice at the top rate: up-sampling, alignment, curve(s), down-sampling.
void Moteur::courbes(int canal, int n, bool fonduEnCours) noexcept
{
    if (fonduEnCours)
        constantes(0, styleSortant, canal, n);
    constantes(1, styleCourant, canal, n);

    float* tampons[2] = {travail[0].data(), travail[1].data()};
    int actuel = 0;
    const float* source = entreeCourbe[canal];
    int longueur = n;
    for (int i = 0; i < nbEtages; ++i)
    {
        etages[static_cast<size_t>(i)].monter(canal, source, tampons[actuel], longueur);
        source = tampons[actuel];
        actuel ^= 1;
        longueur *= 2;
    }
    // Without stages, the curve reads the slice input directly.
    float* haut = nbEtages > 0 ? tampons[actuel ^ 1] : tampons[1];
    if (nbEtages == 0)
        for (int j = 0; j < n; ++j)
            haut[j] = entreeCourbe[canal][j];

    if (retardHaut > 0)
    {
        float* ligne = retardHautLigne[canal].data();
        int p = posHaut;
        for (int j = 0; j < longueur; ++j)
        {
            const float v = haut[j];
            haut[j] = ligne[p];
            ligne[p] = v;
            if (++p == retardHaut)
                p = 0;
        }
        posHaut = p;
    }

    float* courbe = haut == tampons[0] ? tampons[1] : tampons[0];
    appliquerCourbe(1, styleCourant, canal, haut, courbe, n, false);
    if (fonduEnCours)
        appliquerCourbe(0, styleSortant, canal, haut, courbe, n, true);

    const float* dessus = courbe;
    float* autre = haut;
    for (int i = nbEtages - 1; i >= 0; --i)
    {
        longueur /= 2;
        float* cible = i == 0 ? humide[canal] : autre;
        etages[static_cast<size_t>(i)].descendre(canal, dessus, cible, longueur);
        autre = const_cast<float*>(dessus);
        dessus = cible;
    }
    if (nbEtages == 0)
        for (int j = 0; j < n; ++j)
            humide[canal][j] = courbe[j];
}

// Per-sample curve constants of one slot and channel; tanh and roots only when k changes.
void Moteur::constantes(int slot, int style, int canal, int n) noexcept
{
    float* ks = constantesCourbe[slot][CK][canal];
    float* n1 = constantesCourbe[slot][CN1][canal];
    float* n2 = constantesCourbe[slot][CN2][canal];
    float* n3 = constantesCourbe[slot][CN3][canal];
    if (style == 1)
    {
        for (int i = 0; i < n; ++i)
        {
            double k = biaisEch[slot][i];
            double c = caractereEch[i] / 100.0;
            c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
            const double b = (c + 1.0) * 0.25;
            if (b > 0.0)
            {
                const double D = static_cast<double>(gainDrive[slot][i + 1]) * enveloppe[canal][i];
                k += b * D * D / (D * D + 1.0);
            }
            ks[i] = static_cast<float>(k);
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float k = biaisEch[slot][i];
        if (i > 0 && k == ks[i - 1])
        {
            ks[i] = k;
            n1[i] = n1[i - 1];
            n2[i] = n2[i - 1];
            n3[i] = n3[i - 1];
            continue;
        }
        const formes::Constantes c = formes::constantes(style, k);
        ks[i] = c.k;
        n1[i] = c.n1;
        n2[i] = c.n2;
        n3[i] = c.n3;
    }
}

namespace
{

template <typename Forme>
void courbeStyle(const float* entree, float* sortie, int n, int facteur, const float* poids,
                 const float* gains, const float* inverses, bool ajouter, Forme forme) noexcept
{
    const float pasT = 1.0f / static_cast<float>(facteur);
    for (int i = 0; i < n; ++i)
    {
        const float w = poids[i];
        const float* x = entree + i * facteur;
        float* y = sortie + i * facteur;
        if (w == 0.0f)
        {
            if (!ajouter)
                for (int j = 0; j < facteur; ++j)
                    y[j] = 0.0f;
            continue;
        }
        const float g0 = gains[i], g1 = gains[i + 1], h0 = inverses[i], h1 = inverses[i + 1];
        for (int j = 0; j < facteur; ++j)
        {
            const float t = static_cast<float>(j + 1) * pasT;
            const float g = g0 + (g1 - g0) * t;
            const float h = h0 + (h1 - h0) * t;
            const float v = w * forme(i, t, x[j], g, h);
            if (ajouter)
                y[j] += v;
            else
                y[j] = v;
        }
    }
}

} // namespace

// One slot's curve over n x facteur top-rate samples, weighted by its crossfade share.
void Moteur::appliquerCourbe(int slot, int style, int canal, const float* entreeHaute,
                             float* sortieHaute, int n, bool ajouter) noexcept
{
    float poids[TRANCHE];
    for (int i = 0; i < n; ++i)
        poids[i] = static_cast<float>(slot == 1 ? fonduEch[i] : 1.0 - fonduEch[i]);
    const float* ks = constantesCourbe[slot][CK][canal];
    const float* n1 = constantesCourbe[slot][CN1][canal];
    const float* n2 = constantesCourbe[slot][CN2][canal];
    const float* n3 = constantesCourbe[slot][CN3][canal];
    const float* g = gainDrive[slot];
    const float* h = inverseDrive[slot];
    auto lire = [&](int i) { return formes::Constantes{ks[i], n1[i], n2[i], n3[i]}; };

    switch (style)
    {
    case 0:
        courbeStyle(entreeHaute, sortieHaute, n, facteur, poids, g, h, ajouter,
                    [&](int i, float, float x, float gg, float hh)
                    { return formes::warm(x, gg, hh, lire(i)); });
        break;
    case 1:
    {
        const float avant = biaisAvant[slot][canal];
        courbeStyle(entreeHaute, sortieHaute, n, facteur, poids, g, h, ajouter,
                    [&](int i, float t, float x, float gg, float hh)
                    {
                        const float k0 = i == 0 ? avant : ks[i - 1];
                        return formes::tube(x, gg, hh, k0 + (ks[i] - k0) * t);
                    });
        break;
    }
    case 2:
        courbeStyle(entreeHaute, sortieHaute, n, facteur, poids, g, h, ajouter,
                    [&](int i, float, float x, float gg, float hh)
                    { return formes::tape(x, gg, hh, lire(i)); });
        break;
    case 3:
        courbeStyle(entreeHaute, sortieHaute, n, facteur, poids, g, h, ajouter,
                    [&](int i, float, float x, float gg, float hh)
                    { return formes::crunch(x, gg, hh, lire(i)); });
        break;
    case 4:
        courbeStyle(entreeHaute, sortieHaute, n, facteur, poids, g, h, ajouter,
                    [&](int i, float, float x, float gg, float hh)
                    { return formes::fuzz(x, gg, hh, lire(i)); });
        break;
    default:
    {
        // Bit: sample-and-hold at its own rate, quantised; runs even at weight 0.
        double p = phaseBit[slot][canal];
        float q = tenueBit[slot][canal];
        for (int i = 0; i < n; ++i)
        {
            const double r = rapportBit[slot][i];
            const float pas = pasBit[slot][i];
            const float w = poids[i];
            const float* x = entreeHaute + i * facteur;
            float* y = sortieHaute + i * facteur;
            for (int j = 0; j < facteur; ++j)
            {
                p += r;
                if (p >= 1.0)
                {
                    p -= std::floor(p);
                    q = formes::quantifier(x[j], pas);
                }
                if (ajouter)
                    y[j] += w * q;
                else
                    y[j] = w * q;
            }
        }
        phaseBit[slot][canal] = p;
        tenueBit[slot][canal] = q;
        break;
    }
    }
    biaisAvant[slot][canal] = ks[n - 1];
}

} // namespace saturateur
