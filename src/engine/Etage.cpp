#include "engine/Kaiser.h"
#include "engine/Moteur.h"

#include "engine/Vectoriel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace saturateur
{

void Moteur::Etage::concevoir(int demiLongueur, double attenuationDb)
{
    k = demiLongueur;
    const int nbPrises = 4 * k + 3;
    const int centre = 2 * k + 1;
    const double beta = 0.1102 * (attenuationDb - 8.7);

    std::vector<double> h(static_cast<size_t>(nbPrises), 0.0);
    h[static_cast<size_t>(centre)] = 0.5;
    for (int j = 0; j < nbPrises; ++j)
    {
        if (j == centre || ((j - centre) % 2) == 0)
            continue;
        const double t = static_cast<double>(j - centre) / centre;
        const double theta = (j - centre) * std::numbers::pi / 2.0;
        const double fenetre = fenetreKaiser(beta, t);
        h[static_cast<size_t>(j)] = (std::sin(theta) / theta) * 0.5 * fenetre;
    }
    // The even-index taps sum to 0.5 exactly: DC gain 1.
    double somme = 0.0;
    for (int j = 0; j < nbPrises; j += 2)
        somme += h[static_cast<size_t>(j)];
    const double normalisation = 0.5 / somme;
    for (int j = 0; j < nbPrises; j += 2)
        h[static_cast<size_t>(j)] *= normalisation;

    coefs.assign(static_cast<size_t>(k + 1), 0.0f);
    for (int m = 0; m <= k; ++m)
        coefs[static_cast<size_t>(m)] = static_cast<float>(2.0 * h[static_cast<size_t>(2 * m)]);

    for (Etat& e : etats)
    {
        e.montee.assign(static_cast<size_t>(2 * k + 1 + MAX_BLOC), 0.0f);
        e.descente.assign(static_cast<size_t>(2 * k + 1 + MAX_BLOC), 0.0f);
        e.impaires.assign(static_cast<size_t>(k + 1 + MAX_BLOC), 0.0f);
    }
}

void Moteur::Etage::remettreAZero() noexcept
{
    for (Etat& e : etats)
        for (auto* ligne : {&e.montee, &e.descente, &e.impaires})
            for (float& v : *ligne)
                v = 0.0f;
}

void Moteur::Etage::monterDirect(int canal, const float* entree, float* sortie, int n) noexcept
{
    const int L = 2 * k + 2;
    float* w = etats[canal].montee.data();
    const float* c = coefs.data();
    for (int i = 0; i < n; ++i)
    {
        // The window: the last L inputs, oldest first.
        w[L - 1] = entree[i];
        float somme = 0.0f;
        for (int m = 0; m <= k; ++m)
            somme += c[m] * (w[L - 1 - m] + w[m]);
        sortie[2 * i] = somme;
        sortie[2 * i + 1] = w[L - 1 - k];
        std::memmove(w, w + 1, sizeof(float) * static_cast<size_t>(L - 1));
    }
}

void Moteur::Etage::descendreDirect(int canal, const float* entree, float* sortie, int n) noexcept
{
    const int L = 2 * k + 2;
    const int M = k + 2;
    float* b = etats[canal].descente.data();
    float* d = etats[canal].impaires.data();
    const float* c = coefs.data();
    for (int i = 0; i < n; ++i)
    {
        b[L - 1] = entree[2 * i];
        d[M - 1] = entree[2 * i + 1];
        float somme = 0.0f;
        for (int m = 0; m <= k; ++m)
            somme += c[m] * (b[L - 1 - m] + b[m]);
        // With the odd input K + 1 steps back.
        sortie[i] = (somme + d[0]) * 0.5f;
        std::memmove(b, b + 1, sizeof(float) * static_cast<size_t>(L - 1));
        std::memmove(d, d + 1, sizeof(float) * static_cast<size_t>(M - 1));
    }
}

namespace
{

#if defined(__GNUC__)
// Eight floats: two SSE or NEON registers, one AVX register.
typedef float V8 __attribute__((vector_size(32)));
// Sixteen: one AVX-512 register (only the AVX-512 version uses it: split into narrower
// registers, the compiler makes poor code of it).
typedef float V16 __attribute__((vector_size(64)));

template <class V> [[gnu::always_inline]] inline V charger(const float* p) noexcept
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Every lane *x. Filled through an array: GCC 12 builds a 64-byte vector from a scalar, in a
// helper inlined into a function for another instruction set, lane by lane.
template <class V> [[gnu::always_inline]] inline V diffuser(const float* x) noexcept
{
    constexpr int largeur = sizeof(V) / sizeof(float);
    float lanes[largeur];
    for (float& l : lanes)
        l = *x;
    V v;
    std::memcpy(&v, lanes, sizeof v);
    return v;
}

// Sums for NV vectors of consecutive outputs starting at i: NV independent vector
// accumulators, so the additions never wait for each other's latency. Per output the same
// operations in the same order as the sample-by-sample form.
template <class V, int NV>
[[gnu::always_inline]] inline void blocSymetrique(const float* w, const float* c, int k, float* s,
                                                  int i) noexcept
{
    constexpr int largeur = sizeof(V) / sizeof(float);
    const int L = 2 * k + 2;
    V acc[NV] = {};
    for (int m = 0; m <= k; ++m)
    {
        const V cm = diffuser<V>(c + m);
        const float* recent = w + i + L - 1 - m;
        const float* ancien = w + i + m;
        for (int v = 0; v < NV; ++v)
            acc[v] += cm * (charger<V>(recent + largeur * v) + charger<V>(ancien + largeur * v));
    }
    std::memcpy(s + i, acc, sizeof acc);
}

// The same sums for a short stage whose half-length is known when compiling, four vectors of
// outputs at a time: its K + 1 coefficients stay in registers across the blocks instead of
// being broadcast again for each.
template <class V, int K>
[[gnu::always_inline]] inline int blocsCourts(const float* w, const float* c, float* s,
                                              int n) noexcept
{
    constexpr int largeur = sizeof(V) / sizeof(float);
    constexpr int L = 2 * K + 2;
    V cm[K + 1];
    for (int m = 0; m <= K; ++m)
        cm[m] = diffuser<V>(c + m);
    int i = 0;
    for (; i + 4 * largeur <= n; i += 4 * largeur)
    {
        V acc[4] = {};
#pragma GCC unroll 16
        for (int m = 0; m <= K; ++m)
        {
            const float* recent = w + i + L - 1 - m;
            const float* ancien = w + i + m;
            for (int v = 0; v < 4; ++v)
                acc[v] +=
                    cm[m] * (charger<V>(recent + largeur * v) + charger<V>(ancien + largeur * v));
        }
        std::memcpy(s + i, acc, sizeof acc);
    }
    return i;
}
#endif

// s[i] = sum over m = 0..k, increasing, of c[m] (w[i + L - 1 - m] + w[i + m]), L = 2k + 2:
// the symmetric half-band sum of the window w[i .. i + L - 1], oldest first. V: the widest
// vector the instruction set holds in one register.
template <class V>
[[gnu::always_inline]] inline void sommesEn(const float* w, const float* c, int k, float* s,
                                            int n) noexcept
{
    const int L = 2 * k + 2;
    int i = 0;
#if defined(__GNUC__)
    // The upper stages' half-lengths.
    switch (k)
    {
    case 5:
        i = blocsCourts<V, 5>(w, c, s, n);
        break;
    case 6:
        i = blocsCourts<V, 6>(w, c, s, n);
        break;
    case 9:
        i = blocsCourts<V, 9>(w, c, s, n);
        break;
    default:
        break;
    }
    constexpr int largeur = sizeof(V) / sizeof(float);
    for (; i + 32 <= n; i += 32)
        blocSymetrique<V, 32 / largeur>(w, c, k, s, i);
    for (; i + 8 <= n; i += 8)
        blocSymetrique<V8, 1>(w, c, k, s, i);
#endif
    for (; i < n; ++i)
    {
        float acc = 0.0f;
        for (int m = 0; m <= k; ++m)
            acc += c[m] * (w[i + L - 1 - m] + w[i + m]);
        s[i] = acc;
    }
}

#if VELMORA_VERSIONS
// One version per instruction set, picked when the library loads; AVX-512 takes twice the
// outputs per instruction.
__attribute__((target("arch=x86-64-v4"))) void sommesSymetriques(const float* w, const float* c,
                                                                 int k, float* s, int n) noexcept
{
    sommesEn<V16>(w, c, k, s, n);
}

__attribute__((target("avx2"))) void sommesSymetriques(const float* w, const float* c, int k,
                                                       float* s, int n) noexcept
{
    sommesEn<V8>(w, c, k, s, n);
}

__attribute__((target("default"))) void sommesSymetriques(const float* w, const float* c, int k,
                                                          float* s, int n) noexcept
{
    sommesEn<V8>(w, c, k, s, n);
}
#else
void sommesSymetriques(const float* w, const float* c, int k, float* s, int n) noexcept
{
#if defined(__GNUC__)
    sommesEn<V8>(w, c, k, s, n);
#else
    sommesEn<float>(w, c, k, s, n);
#endif
}
#endif

VELMORA_CLONES
void entrelacer(const float* __restrict paires, const float* __restrict impaires,
                float* __restrict sortie, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        sortie[2 * j] = paires[j];
        sortie[2 * j + 1] = impaires[j];
    }
}

VELMORA_CLONES
void desentrelacer(const float* __restrict entree, float* __restrict paires,
                   float* __restrict impaires, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        paires[j] = entree[2 * j];
        impaires[j] = entree[2 * j + 1];
    }
}

} // namespace

void Moteur::Etage::monterEnPlace(int canal, float* sortie, int n) noexcept
{
    const int L = 2 * k + 2;
    float* w = etats[canal].montee.data();
    float paires[MAX_BLOC];
    sommesSymetriques(w, coefs.data(), k, paires, n);
    entrelacer(paires, w + L - 1 - k, sortie, n);
    // The last L - 1 inputs become the history.
    std::memmove(w, w + n, sizeof(float) * static_cast<size_t>(L - 1));
}

void Moteur::Etage::monter(int canal, const float* entree, float* sortie, int n) noexcept
{
    while (n > 0)
    {
        const int bloc = n < MAX_BLOC ? n : MAX_BLOC;
        std::memcpy(entreeMontee(canal), entree, sizeof(float) * static_cast<size_t>(bloc));
        monterEnPlace(canal, sortie, bloc);
        entree += bloc;
        sortie += 2 * bloc;
        n -= bloc;
    }
}

void Moteur::Etage::descendre(int canal, const float* entree, float* sortie, int n) noexcept
{
    const int L = 2 * k + 2;
    const int M = k + 2;
    float* __restrict w = etats[canal].descente.data();
    float* __restrict d = etats[canal].impaires.data();
    while (n > 0)
    {
        const int bloc = n < MAX_BLOC ? n : MAX_BLOC;
        desentrelacer(entree, w + L - 1, d + M - 1, bloc);
        float paires[MAX_BLOC];
        sommesSymetriques(w, coefs.data(), k, paires, bloc);
        // d[j]: the odd input K + 1 steps before this block's j-th.
        for (int j = 0; j < bloc; ++j)
            sortie[j] = (paires[j] + d[j]) * 0.5f;
        std::memmove(w, w + bloc, sizeof(float) * static_cast<size_t>(L - 1));
        std::memmove(d, d + bloc, sizeof(float) * static_cast<size_t>(M - 1));
        entree += 2 * bloc;
        sortie += bloc;
        n -= bloc;
    }
}

} // namespace saturateur
