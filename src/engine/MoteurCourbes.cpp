#include "engine/FormesCourbes.h"
#include "engine/Moteur.h"
#include "engine/Vectoriel.h"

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
    // Up: each stage writes its output straight into the next one's window; the top stage
    // into the first work buffer. Without stages, the curve reads the slice input.
    float* haut = tampons[0];
    int longueur = n;
    if (nbEtages > 0)
    {
        std::memcpy(etages[0].entreeMontee(canal), entreeCourbe[canal],
                    sizeof(float) * static_cast<size_t>(n));
        for (int i = 0; i < nbEtages; ++i)
        {
            Etage& e = etages[static_cast<size_t>(i)];
            float* vers =
                i + 1 < nbEtages ? etages[static_cast<size_t>(i + 1)].entreeMontee(canal) : haut;
            e.monterEnPlace(canal, vers, longueur);
            longueur *= 2;
        }
    }
    else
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
        float* sortieEtage = i == 0 ? humide[canal] : autre;
        etages[static_cast<size_t>(i)].descendre(canal, dessus, sortieEtage, longueur);
        autre = const_cast<float*>(dessus);
        dessus = sortieEtage;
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
    if (style == Tube)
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
    // The constants of the last k seen, kept across slices: a held bias needs no tanh or root
    // at the start of each slice either.
    formes::Constantes& dernieres = dernieresConstantes[slot][canal];
    if (styleDernieresConstantes[slot][canal] != style)
    {
        dernieres = formes::constantesMoteur(style, biaisEch[slot][0]);
        styleDernieresConstantes[slot][canal] = style;
    }
    for (int i = 0; i < n; ++i)
    {
        const float k = biaisEch[slot][i];
        if (!(k == dernieres.k))
            dernieres = formes::constantesMoteur(style, k);
        ks[i] = dernieres.k;
        n1[i] = dernieres.n1;
        n2[i] = dernieres.n2;
        n3[i] = dernieres.n3;
    }
}

namespace
{

// One slot's curve at the top rate. For each base sample i, `fabrique(i)` gives the curve with
// that sample's constants; the drive gain and its inverse glide linearly over the sub-samples
// and reach the base sample's value on its last one. The inner loop has no branch and no call,
// so the compiler runs it in vector registers.
// The curve of one sub-sample for style S, given its constants (Tube reads its bias in c.k).
template <int S, class T, class C>
[[gnu::always_inline]] inline T courbeDe(T x, T g, T h, const C& c) noexcept
{
    if constexpr (S == Warm)
        return formes::warmRapide(x, g, h, c);
    else if constexpr (S == Tube)
        return formes::tube(x, g, h, T(c.k));
    else if constexpr (S == Tape)
        return formes::tapeRapide(x, g, h, c);
    else if constexpr (S == Crunch)
        return formes::crunchRapide(x, g, h, c);
    else
        return formes::fuzzRapide(x, g, h, c);
}

// What one slot's curve reads for the slice: the crossfade weights, the drive gains and their
// inverses (entries 0..n, entry 0 from the previous slice), the per-sample constants and, for
// Tube, its bias at the end of the previous slice.
struct EntreesCourbe
{
    const float* poids;
    const float* gains;
    const float* inverses;
    const float *k, *n1, *n2, *n3;
    float biaisAvant;
};

// The constants of base sample i as two parts, fixed and gliding: the constants of its
// sub-sample at t = (j + 1) / F are debut + pente * t in k (Tube's bias glides from the
// previous base sample's to this one's; the other styles hold the base sample's).
struct ConstantesBase
{
    formes::Constantes debut;
    float pente;
};

template <int S>
[[gnu::always_inline]] inline ConstantesBase constantesDe(const EntreesCourbe& e, int i) noexcept
{
    if constexpr (S == Tube)
    {
        const float k0 = i == 0 ? e.biaisAvant : e.k[i - 1];
        return {{k0, 0.0f, 0.0f, 1.0f}, e.k[i] - k0};
    }
    else
        return {{e.k[i], e.n1[i], e.n2[i], e.n3[i]}, 0.0f};
}

template <int S>
[[gnu::always_inline]] inline formes::Constantes aT(const ConstantesBase& b, float t) noexcept
{
    formes::Constantes c = b.debut;
    if constexpr (S == Tube)
        c.k = b.debut.k + b.pente * t;
    return c;
}

// The curves run on VOIES values in lockstep (Paquet.h), taken LARGEUR apart: written for
// vectors of LARGEUR floats (AVX-512), the loop over j keeps VOIES vectors' chains in flight.
constexpr int VOIES = VELMORA_SOUS_CONTROLE ? 1 : 8;
constexpr int LARGEUR = 16;
using P = voies::Paquet<VOIES>;

// The four constants per lane.
struct ConstantesVoies
{
    P k, n1, n2, n3;
};

// 16 sub-samples per base sample: whole vectors per base sample, constants held in registers.
// The drive gain and its inverse glide linearly over the sub-samples and reach the base
// sample's value on its last one. The inner loop has no branch and no call.
template <bool Ajouter, int F, int S>
[[gnu::always_inline]] inline void courbeParBase(const float* __restrict entree,
                                                 float* __restrict sortie, int n,
                                                 const EntreesCourbe& e) noexcept
{
    constexpr float pasT = 1.0f / static_cast<float>(F);
    int i = 0;
    // VOIES base samples side by side, one per lane, when none of them has weight 0 (those
    // store zeros or add nothing, which the base-by-base loop below does). Not Tube: its curve
    // waits on the divider and the roots, not on its chain, and ran 6 % slower so.
    if constexpr (F == LARGEUR && S != Tube)
        for (; i + VOIES <= n; i += VOIES)
        {
            bool pesent = true;
#pragma GCC unroll 16
            for (int l = 0; l < VOIES; ++l)
                pesent = pesent && e.poids[i + l] != 0.0f;
            if (!pesent)
                break;
            float w[VOIES], g0[VOIES], dg[VOIES], h0[VOIES], dh[VOIES], pente[VOIES];
            formes::Constantes debut[VOIES];
#pragma GCC unroll 16
            for (int l = 0; l < VOIES; ++l)
            {
                const int b = i + l;
                w[l] = e.poids[b];
                g0[l] = e.gains[b], dg[l] = e.gains[b + 1] - e.gains[b];
                h0[l] = e.inverses[b], dh[l] = e.inverses[b + 1] - e.inverses[b];
                const ConstantesBase base = constantesDe<S>(e, b);
                debut[l] = base.debut;
                pente[l] = base.pente;
            }
            for (int j = 0; j < F; ++j)
            {
                const float t = static_cast<float>(j + 1) * pasT;
                P x, g, h, poids;
                ConstantesVoies c;
#pragma GCC unroll 16
                for (int l = 0; l < VOIES; ++l)
                {
                    x.v[l] = entree[(i + l) * F + j];
                    g.v[l] = g0[l] + dg[l] * t;
                    h.v[l] = h0[l] + dh[l] * t;
                    poids.v[l] = w[l];
                    const formes::Constantes cl = aT<S>({debut[l], pente[l]}, t);
                    c.k.v[l] = cl.k, c.n1.v[l] = cl.n1, c.n2.v[l] = cl.n2, c.n3.v[l] = cl.n3;
                }
                const P v = poids * courbeDe<S>(x, g, h, c);
#pragma GCC unroll 16
                for (int l = 0; l < VOIES; ++l)
                {
                    float& y = sortie[(i + l) * F + j];
                    if (Ajouter)
                        y += v.v[l];
                    else
                        y = v.v[l];
                }
            }
        }
    for (; i < n; ++i)
    {
        const float w = e.poids[i];
        const float* x = entree + i * F;
        float* y = sortie + i * F;
        if (w == 0.0f)
        {
            if (!Ajouter)
                for (int j = 0; j < F; ++j)
                    y[j] = 0.0f;
            continue;
        }
        const float g0 = e.gains[i], dg = e.gains[i + 1] - e.gains[i];
        const float h0 = e.inverses[i], dh = e.inverses[i + 1] - e.inverses[i];
        const ConstantesBase base = constantesDe<S>(e, i);
        for (int j = 0; j < F; ++j)
        {
            const float t = static_cast<float>(j + 1) * pasT;
            const formes::Constantes c = aT<S>(base, t);
            const float v = w * courbeDe<S>(x[j], g0 + dg * t, h0 + dh * t, c);
            if (Ajouter)
                y[j] += v;
            else
                y[j] = v;
        }
    }
}

// Fewer sub-samples per base sample: every per-sub-sample value is first laid out flat, then
// one loop runs over the whole slice in full vectors. Same operations, same bits as above.
template <bool Ajouter, int F, int S>
[[gnu::always_inline]] inline void
courbeEtalee(const float* __restrict entree, float* __restrict sortie, int n,
             const EntreesCourbe& e, Moteur::Etalement& t) noexcept
{
    constexpr float pasT = 1.0f / static_cast<float>(F);
    for (int i = 0; i < n; ++i)
    {
        const float g0 = e.gains[i], dg = e.gains[i + 1] - e.gains[i];
        const float h0 = e.inverses[i], dh = e.inverses[i + 1] - e.inverses[i];
        const ConstantesBase base = constantesDe<S>(e, i);
        for (int j = 0; j < F; ++j)
        {
            const float tj = static_cast<float>(j + 1) * pasT;
            const int q = i * F + j;
            const formes::Constantes c = aT<S>(base, tj);
            t.g[q] = g0 + dg * tj;
            t.h[q] = h0 + dh * tj;
            t.w[q] = e.poids[i];
            t.k[q] = c.k;
            // Tube's curve reads its bias alone.
            if constexpr (S != Tube)
            {
                t.n1[q] = c.n1;
                t.n2[q] = c.n2;
                t.n3[q] = c.n3;
            }
        }
    }
    const int total = n * F;
    int q = 0;
    // Tube keeps the loop below (see courbeParBase); 2x and 1x never fill the lanes.
    if constexpr (S != Tube && F * Moteur::TRANCHE >= VOIES * LARGEUR)
        for (; q + VOIES * LARGEUR <= total; q += VOIES * LARGEUR)
            for (int j = 0; j < LARGEUR; ++j)
            {
                P x, g, h, w;
                ConstantesVoies c;
#pragma GCC unroll 16
                for (int l = 0; l < VOIES; ++l)
                {
                    const int r = q + j + LARGEUR * l;
                    x.v[l] = entree[r];
                    g.v[l] = t.g[r];
                    h.v[l] = t.h[r];
                    w.v[l] = t.w[r];
                    c.k.v[l] = t.k[r];
                    c.n1.v[l] = t.n1[r];
                    c.n2.v[l] = t.n2[r];
                    c.n3.v[l] = t.n3[r];
                }
                const P v = w * courbeDe<S>(x, g, h, c);
#pragma GCC unroll 16
                for (int l = 0; l < VOIES; ++l)
                {
                    const int r = q + j + LARGEUR * l;
                    if (Ajouter)
                        sortie[r] = w.v[l] == 0.0f ? sortie[r] : sortie[r] + v.v[l];
                    else
                        sortie[r] = w.v[l] == 0.0f ? 0.0f : v.v[l];
                }
            }
    for (; q < total; ++q)
    {
        formes::Constantes c = {t.k[q], 0.0f, 0.0f, 1.0f};
        if constexpr (S != Tube)
            c = {t.k[q], t.n1[q], t.n2[q], t.n3[q]};
        const float w = t.w[q];
        const float v = w * courbeDe<S>(entree[q], t.g[q], t.h[q], c);
        // Weight 0: nothing is added, zeros are stored.
        if (Ajouter)
            sortie[q] = w == 0.0f ? sortie[q] : sortie[q] + v;
        else
            sortie[q] = w == 0.0f ? 0.0f : v;
    }
}

// A slice where nothing glides or fades (drive gain and inverse the same throughout, weight
// 1) and the constants hold per base sample: the same values as above without the
// interpolations (g0 + 0 t is g0, 1 y is y), over the whole slice at once.
template <bool Ajouter, int F, int S>
[[gnu::always_inline]] inline void courbeStatique(const float* __restrict entree,
                                                  float* __restrict sortie, int n,
                                                  const EntreesCourbe& e) noexcept
{
    const float g = e.gains[0], h = e.inverses[0];
    for (int i = 0; i < n; ++i)
    {
        const formes::Constantes c = {e.k[i], e.n1[i], e.n2[i], e.n3[i]};
        const float* x = entree + i * F;
        float* y = sortie + i * F;
        for (int j = 0; j < F; ++j)
        {
            const float v = courbeDe<S>(x[j], g, h, c);
            if (Ajouter)
                y[j] += v;
            else
                y[j] = v;
        }
    }
}

// A static slice whose constants are the same for every base sample (the bias held): one loop
// over all its sub-samples, in packets of 64 so that several vectors are in flight at once
// (the curve is a long chain of dependent operations). The same values as above.
template <bool Ajouter, int S>
[[gnu::always_inline]] inline void courbeUniforme(const float* __restrict entree,
                                                  float* __restrict sortie, int total,
                                                  const EntreesCourbe& e) noexcept
{
    constexpr int PAQUET = 64;
    const float g = e.gains[0], h = e.inverses[0];
    const formes::Constantes c = {e.k[0], e.n1[0], e.n2[0], e.n3[0]};
    int q = 0;
    for (; q + VOIES * LARGEUR <= total; q += VOIES * LARGEUR)
        for (int j = 0; j < LARGEUR; ++j)
        {
            P x;
#pragma GCC unroll 16
            for (int l = 0; l < VOIES; ++l)
                x.v[l] = entree[q + j + LARGEUR * l];
            const P v = courbeDe<S>(x, P(g), P(h), c);
#pragma GCC unroll 16
            for (int l = 0; l < VOIES; ++l)
            {
                float& y = sortie[q + j + LARGEUR * l];
                if (Ajouter)
                    y += v.v[l];
                else
                    y = v.v[l];
            }
        }
    for (; q + PAQUET <= total; q += PAQUET)
    {
        const float* x = entree + q;
        float* y = sortie + q;
#pragma GCC unroll 4
        for (int j = 0; j < PAQUET; ++j)
        {
            const float v = courbeDe<S>(x[j], g, h, c);
            if (Ajouter)
                y[j] += v;
            else
                y[j] = v;
        }
    }
    for (; q < total; ++q)
    {
        const float v = courbeDe<S>(entree[q], g, h, c);
        if (Ajouter)
            sortie[q] += v;
        else
            sortie[q] = v;
    }
}

template <bool Ajouter, int S>
[[gnu::always_inline]] inline void courbeStyle(const float* entree, float* sortie, int n,
                                               int facteur, const EntreesCourbe& e,
                                               Moteur::Etalement& t) noexcept
{
    // Tube's bias glides within each base sample: never static.
    bool statique = S != Tube;
    for (int i = 0; i < n && statique; ++i)
        statique = e.poids[i] == 1.0f && e.gains[i + 1] == e.gains[0] &&
                   e.inverses[i + 1] == e.inverses[0];
    if constexpr (S != Tube)
        if (statique)
        {
            bool uniforme = true;
            for (int i = 1; i < n && uniforme; ++i)
                uniforme = e.k[i] == e.k[0] && e.n1[i] == e.n1[0] && e.n2[i] == e.n2[0] &&
                           e.n3[i] == e.n3[0];
            if (uniforme)
            {
                courbeUniforme<Ajouter, S>(entree, sortie, n * facteur, e);
                return;
            }
            switch (facteur)
            {
            case 16:
                courbeStatique<Ajouter, 16, S>(entree, sortie, n, e);
                return;
            case 8:
                courbeStatique<Ajouter, 8, S>(entree, sortie, n, e);
                return;
            case 4:
                courbeStatique<Ajouter, 4, S>(entree, sortie, n, e);
                return;
            default:
                break;
            }
        }
    switch (facteur)
    {
    case 16:
        courbeParBase<Ajouter, 16, S>(entree, sortie, n, e);
        break;
    case 8:
        courbeEtalee<Ajouter, 8, S>(entree, sortie, n, e, t);
        break;
    case 4:
        courbeEtalee<Ajouter, 4, S>(entree, sortie, n, e, t);
        break;
    case 2:
        courbeEtalee<Ajouter, 2, S>(entree, sortie, n, e, t);
        break;
    default:
        courbeEtalee<Ajouter, 1, S>(entree, sortie, n, e, t);
        break;
    }
}

template <bool Ajouter>
[[gnu::always_inline]] inline void courbeSelonStyle(int style, const float* entree, float* sortie,
                                                    int n, int facteur, const EntreesCourbe& e,
                                                    Moteur::Etalement& t) noexcept
{
    switch (style)
    {
    case Warm:
        courbeStyle<Ajouter, Warm>(entree, sortie, n, facteur, e, t);
        break;
    case Tube:
        courbeStyle<Ajouter, Tube>(entree, sortie, n, facteur, e, t);
        break;
    case Tape:
        courbeStyle<Ajouter, Tape>(entree, sortie, n, facteur, e, t);
        break;
    case Crunch:
        courbeStyle<Ajouter, Crunch>(entree, sortie, n, facteur, e, t);
        break;
    default:
        courbeStyle<Ajouter, Fuzz>(entree, sortie, n, facteur, e, t);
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
    if (style == Bit)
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
        const EntreesCourbe e = {poids,
                                 gainDrive[slot],
                                 inverseDrive[slot],
                                 constantesCourbe[slot][CK][canal],
                                 constantesCourbe[slot][CN1][canal],
                                 constantesCourbe[slot][CN2][canal],
                                 constantesCourbe[slot][CN3][canal],
                                 biaisAvant[slot][canal]};
        if (ajouter)
            courbeSelonStyle<true>(style, entreeHaute, sortieHaute, n, facteur, e, etalement);
        else
            courbeSelonStyle<false>(style, entreeHaute, sortieHaute, n, facteur, e, etalement);
    }
    biaisAvant[slot][canal] = constantesCourbe[slot][CK][canal][n - 1];
}

} // namespace saturateur
