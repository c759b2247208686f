#include "FormesCourbes.h"
#include "Moteur.h"
#include "Vectoriel.h"

#include <cmath>
#include <cstring>

namespace saturateur
{

namespace
{

// Delays the n samples at x by r samples through a ring of r values at position p, with the
// same result and ring as exchanging each sample with ring[p] and stepping p. When n >= r the
// delayed stream is built in place just before x (the r floats there are free) and returned,
// so the block itself is not moved.
float* retarder(float* x, int n, float* anneau, int r, int& p) noexcept
{
    if (n < r)
    {
        for (int j = 0; j < n; ++j)
        {
            const float v = x[j];
            x[j] = anneau[p];
            anneau[p] = v;
            if (++p == r)
                p = 0;
        }
        return x;
    }
    float* debut = x - r;
    float derniers[Moteur::MARGE_HAUTE];
    std::memcpy(derniers, x + n - r, sizeof(float) * static_cast<size_t>(r));
    for (int j = 0; j < r; ++j)
        debut[j] = anneau[(p + j) % r];
    // Input j lands at (p + j) mod r; the last r inputs are the ones that stay.
    for (int j = n - r; j < n; ++j)
        anneau[(p + j) % r] = derniers[j - (n - r)];
    p = (p + n) % r;
    return debut;
}

} // namespace

// One channel of one slice at the top rate: up-sampling, alignment, curve(s), down-sampling.
void Moteur::courbes(int canal, int n, bool fonduEnCours) noexcept
{
    if (fonduEnCours)
        constantes(0, styleSortant, canal, n);
    constantes(1, styleCourant, canal, n);

    float* tampons[2] = {travail[0].data() + MARGE_HAUTE, travail[1].data() + MARGE_HAUTE};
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

    float* courbe = haut == tampons[0] ? tampons[1] : tampons[0];
    if (retardHaut > 0)
        haut = retarder(haut, longueur, retardHautLigne[canal].data(), retardHaut, posHaut);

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
        const formes::Constantes c = formes::constantesMoteur(style, k);
        ks[i] = c.k;
        n1[i] = c.n1;
        n2[i] = c.n2;
        n3[i] = c.n3;
    }
}

namespace
{

// One slot's curve at the top rate. For each base sample i, `fabrique(i)` gives the curve with
// that sample's constants; the drive gain and its inverse glide linearly over the sub-samples
// and reach the base sample's value on its last one. The inner loop has no branch and no call,
// so the compiler runs it in vector registers.
template <bool Ajouter, int F, typename Fabrique>
[[gnu::always_inline]] inline void
courbeFacteur(const float* __restrict entree, float* __restrict sortie, int n, const float* poids,
              const float* gains, const float* inverses, Fabrique fabrique) noexcept
{
    constexpr float pasT = 1.0f / static_cast<float>(F);
    for (int i = 0; i < n; ++i)
    {
        const float w = poids[i];
        const float* x = entree + i * F;
        float* y = sortie + i * F;
        if (w == 0.0f)
        {
            if (!Ajouter)
                for (int j = 0; j < F; ++j)
                    y[j] = 0.0f;
            continue;
        }
        const float g0 = gains[i], dg = gains[i + 1] - gains[i];
        const float h0 = inverses[i], dh = inverses[i + 1] - inverses[i];
        const auto forme = fabrique(i);
        for (int j = 0; j < F; ++j)
        {
            const float t = static_cast<float>(j + 1) * pasT;
            const float v = w * forme(t, x[j], g0 + dg * t, h0 + dh * t);
            if (Ajouter)
                y[j] += v;
            else
                y[j] = v;
        }
    }
}

// The sub-sample count is a constant of each instance, so the inner loop is unrolled into
// whole vectors with no remainder.
template <bool Ajouter, typename Fabrique>
[[gnu::always_inline]] inline void courbeStyle(const float* entree, float* sortie, int n,
                                               int facteur, const float* poids, const float* gains,
                                               const float* inverses, Fabrique fabrique) noexcept
{
    switch (facteur)
    {
    case 16:
        courbeFacteur<Ajouter, 16>(entree, sortie, n, poids, gains, inverses, fabrique);
        break;
    case 8:
        courbeFacteur<Ajouter, 8>(entree, sortie, n, poids, gains, inverses, fabrique);
        break;
    case 4:
        courbeFacteur<Ajouter, 4>(entree, sortie, n, poids, gains, inverses, fabrique);
        break;
    case 2:
        courbeFacteur<Ajouter, 2>(entree, sortie, n, poids, gains, inverses, fabrique);
        break;
    default:
        courbeFacteur<Ajouter, 1>(entree, sortie, n, poids, gains, inverses, fabrique);
        break;
    }
}

template <bool Ajouter>
[[gnu::always_inline]] inline void
courbeSelonStyle(int style, const float* entree, float* sortie, int n, int facteur,
                 const float* poids, const float* gains, const float* inverses,
                 const float* const* cst, float biaisAvant) noexcept
{
    const float *ks = cst[0], *n1 = cst[1], *n2 = cst[2], *n3 = cst[3];
    auto constantes = [=](int i) VELMORA_EN_LIGNE {
        return formes::Constantes{ks[i], n1[i], n2[i], n3[i]};
    };
    switch (style)
    {
    case 0:
        courbeStyle<Ajouter>(entree, sortie, n, facteur, poids, gains, inverses,
                             [&](int i) VELMORA_EN_LIGNE
                             {
                                 const formes::Constantes c = constantes(i);
                                 return [c](float, float x, float g, float h) VELMORA_EN_LIGNE
                                 { return formes::warmRapide(x, g, h, c); };
                             });
        break;
    case 1:
        // The bias glides from the previous base sample's to this one's.
        courbeStyle<Ajouter>(entree, sortie, n, facteur, poids, gains, inverses,
                             [&](int i) VELMORA_EN_LIGNE
                             {
                                 const float k0 = i == 0 ? biaisAvant : ks[i - 1];
                                 const float dk = ks[i] - k0;
                                 return [k0, dk](float t, float x, float g, float h)
                                            VELMORA_EN_LIGNE
                                 { return formes::tube(x, g, h, k0 + dk * t); };
                             });
        break;
    case 2:
        courbeStyle<Ajouter>(entree, sortie, n, facteur, poids, gains, inverses,
                             [&](int i) VELMORA_EN_LIGNE
                             {
                                 const formes::Constantes c = constantes(i);
                                 return [c](float, float x, float g, float h) VELMORA_EN_LIGNE
                                 { return formes::tapeRapide(x, g, h, c); };
                             });
        break;
    case 3:
        courbeStyle<Ajouter>(entree, sortie, n, facteur, poids, gains, inverses,
                             [&](int i) VELMORA_EN_LIGNE
                             {
                                 const formes::Constantes c = constantes(i);
                                 return [c](float, float x, float g, float h) VELMORA_EN_LIGNE
                                 { return formes::crunchRapide(x, g, h, c); };
                             });
        break;
    default:
        courbeStyle<Ajouter>(entree, sortie, n, facteur, poids, gains, inverses,
                             [&](int i) VELMORA_EN_LIGNE
                             {
                                 const formes::Constantes c = constantes(i);
                                 return [c](float, float x, float g, float h) VELMORA_EN_LIGNE
                                 { return formes::fuzzRapide(x, g, h, c); };
                             });
        break;
    }
}

// Bit: sample-and-hold at its own rate, quantised; runs even at weight 0.
template <bool Ajouter>
[[gnu::always_inline]] inline void
courbeBit(const float* entree, float* sortie, int n, int facteur, const float* poids,
          const float* pas, const float* rapport, double& phase, float& tenue) noexcept
{
    double p = phase;
    float q = tenue;
    for (int i = 0; i < n; ++i)
    {
        const double r = rapport[i];
        const float s = pas[i];
        const float w = poids[i];
        const float* x = entree + i * facteur;
        float* y = sortie + i * facteur;
        for (int j = 0; j < facteur; ++j)
        {
            p += r;
            if (p >= 1.0)
            {
                p -= std::floor(p);
                q = formes::quantifier(x[j], s);
            }
            if (Ajouter)
                y[j] += w * q;
            else
                y[j] = w * q;
        }
    }
    phase = p;
    tenue = q;
}

} // namespace

// One slot's curve over n x facteur top-rate samples, weighted by its crossfade share.
VELMORA_CLONES
void Moteur::appliquerCourbe(int slot, int style, int canal, const float* entreeHaute,
                             float* sortieHaute, int n, bool ajouter) noexcept
{
    float poids[TRANCHE];
    for (int i = 0; i < n; ++i)
        poids[i] = static_cast<float>(slot == 1 ? fonduEch[i] : 1.0 - fonduEch[i]);
    if (style == STYLE_BIT)
    {
        if (ajouter)
            courbeBit<true>(entreeHaute, sortieHaute, n, facteur, poids, pasBit[slot],
                            rapportBit[slot], phaseBit[slot][canal], tenueBit[slot][canal]);
        else
            courbeBit<false>(entreeHaute, sortieHaute, n, facteur, poids, pasBit[slot],
                             rapportBit[slot], phaseBit[slot][canal], tenueBit[slot][canal]);
    }
    else
    {
        const float* cst[4] = {
            constantesCourbe[slot][CK][canal], constantesCourbe[slot][CN1][canal],
            constantesCourbe[slot][CN2][canal], constantesCourbe[slot][CN3][canal]};
        if (ajouter)
            courbeSelonStyle<true>(style, entreeHaute, sortieHaute, n, facteur, poids,
                                   gainDrive[slot], inverseDrive[slot], cst,
                                   biaisAvant[slot][canal]);
        else
            courbeSelonStyle<false>(style, entreeHaute, sortieHaute, n, facteur, poids,
                                    gainDrive[slot], inverseDrive[slot], cst,
                                    biaisAvant[slot][canal]);
    }
    biaisAvant[slot][canal] = constantesCourbe[slot][CK][canal][n - 1];
}

} // namespace saturateur
