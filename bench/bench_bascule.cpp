// The audio thread's worst block around a style change, against its worst ordinary block. A
// style change runs two styles' curves side by side for the 30 ms crossfade: this shows what
// that costs the blocks that carry it (the real-time budget of a block is its duration).
// Each iteration plays a quarter second of one style, then asks for a style of another pair
// and plays on until the crossfade has ended; per iteration the worst block of each kind, in
// thread CPU time (a preempted block does not count its wait). Counters, in microseconds:
// "bascule_us" and "ordinaire_us" are the least over the iterations of those worst blocks
// (what the work itself costs: other load only adds to a block), "..._med" their medians,
// "budget_us" the block's duration.
#include "engine/Moteur.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>
#include <vector>

namespace
{

double microsecondesCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double moindre(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

void basculeDeStyle(benchmark::State& etat)
{
    const double fs = static_cast<double>(etat.range(0));
    const int bloc = static_cast<int>(etat.range(1));

    saturateur::Moteur moteur;
    moteur.preparer(fs, 2, 0, 0);
    saturateur::Reglages r;
    r.drive = 60.0f;
    r.caractere = 20.0f;
    r.ton = 20.0f;
    r.coupeBas = 80.0f;

    std::mt19937 alea(1);
    std::normal_distribution<float> bruit(0.0f, 0.1f);
    std::vector<float> g(static_cast<size_t>(bloc)), d(static_cast<size_t>(bloc));
    auto jouer = [&]
    {
        for (int i = 0; i < bloc; ++i)
        {
            g[static_cast<size_t>(i)] = bruit(alea);
            d[static_cast<size_t>(i)] = bruit(alea);
        }
        float* canaux[2] = {g.data(), d.data()};
        const double debut = microsecondesCpu();
        moteur.traiter(canaux, 2, bloc, r, nullptr);
        const double duree = microsecondesCpu() - debut;
        benchmark::DoNotOptimize(g.data());
        return duree;
    };

    // Warm (0), Tape (2) and Fuzz (4), in turn.
    static constexpr int STYLES[3] = {0, 2, 4};
    const int blocsStables = static_cast<int>(0.25 * fs) / bloc + 1;
    std::vector<double> pireBascule, pireOrdinaire;
    int suivant = 0;
    r.style = STYLES[suivant];
    for (int i = 0; i < blocsStables; ++i)
        jouer();
    for (auto _ : etat)
    {
        std::vector<double> ordinaires;
        for (int i = 0; i < blocsStables; ++i)
            ordinaires.push_back(jouer());
        suivant = (suivant + 1) % 3;
        r.style = STYLES[suivant];
        double pire = 0.0;
        int blocsBascule = 0;
        while (moteur.styleCourant != r.style || moteur.fondu < 1.0)
        {
            pire = std::max(pire, jouer());
            ++blocsBascule;
        }
        pireBascule.push_back(pire);
        // The ordinary blocks compared: as many as the change took, the last before it.
        const size_t nb = std::min(ordinaires.size(), static_cast<size_t>(blocsBascule));
        pireOrdinaire.push_back(
            *std::max_element(ordinaires.end() - static_cast<long>(nb), ordinaires.end()));
    }
    etat.counters["bascule_us"] = moindre(pireBascule);
    etat.counters["ordinaire_us"] = moindre(pireOrdinaire);
    etat.counters["bascule_med"] = mediane(pireBascule);
    etat.counters["ordinaire_med"] = mediane(pireOrdinaire);
    etat.counters["budget_us"] = 1e6 * bloc / fs;
}

void casBascule(benchmark::internal::Benchmark* b)
{
    for (long fs : {48000L, 96000L, 192000L})
        for (long bloc : {32L, 256L})
            b->Args({fs, bloc});
}

} // namespace

BENCHMARK(basculeDeStyle)->Apply(casBascule)->ArgNames({"fs", "bloc"})->Iterations(40);
