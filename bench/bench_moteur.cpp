// Engine throughput: stereo traiter() per style, block size and host rate. The counter
// "temps_reel" is seconds of audio processed per CPU second (the realtime factor).
#include "engine/Moteur.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{

void traiterStereo(benchmark::State& etat)
{
    const int style = static_cast<int>(etat.range(0));
    const double fs = static_cast<double>(etat.range(1));
    const int bloc = static_cast<int>(etat.range(2));

    saturateur::Moteur moteur;
    moteur.preparer(fs, 2, 0, 0);
    saturateur::Reglages r;
    r.style = style;
    r.drive = 60.0f;
    r.caractere = 20.0f;
    r.ton = 20.0f;
    r.coupeBas = 80.0f;
    r.autoGain = true;

    // One second of music-like material: two sines and some noise at about -6 dBFS.
    const size_t longueur = static_cast<size_t>(fs);
    std::vector<float> source(longueur);
    std::mt19937 alea(1);
    std::normal_distribution<float> bruit(0.0f, 0.05f);
    for (size_t i = 0; i < longueur; ++i)
        source[i] = static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * 110.0 * i / fs) +
                                       0.15 * std::sin(2.0 * std::numbers::pi * 1870.0 * i / fs)) +
                    bruit(alea);
    std::vector<float> g(static_cast<size_t>(bloc)), d(static_cast<size_t>(bloc)),
        ajout(static_cast<size_t>(bloc));
    size_t position = 0;
    for (auto _ : etat)
    {
        if (position + static_cast<size_t>(bloc) > longueur)
            position = 0;
        std::copy_n(source.begin() + static_cast<long>(position), bloc, g.begin());
        std::copy_n(source.begin() + static_cast<long>(position), bloc, d.begin());
        position += static_cast<size_t>(bloc);
        float* canaux[2] = {g.data(), d.data()};
        moteur.traiter(canaux, 2, bloc, r, ajout.data());
        benchmark::DoNotOptimize(g.data());
        benchmark::ClobberMemory();
    }
    etat.SetLabel(saturateur::NOMS_STYLES[style]);
    etat.counters["facteur"] = moteur.facteur;
    etat.counters["temps_reel"] = benchmark::Counter(
        static_cast<double>(etat.iterations()) * bloc / fs, benchmark::Counter::kIsRate);
}

void cas(benchmark::internal::Benchmark* b)
{
    for (long fs : {48000L, 96000L, 192000L})
        for (long bloc : {256L, 512L})
            for (long style = 0; style < saturateur::NB_STYLES; ++style)
                b->Args({style, fs, bloc});
}

} // namespace

BENCHMARK(traiterStereo)->Apply(cas)->ArgNames({"style", "fs", "bloc"});

BENCHMARK_MAIN();
