// Auto-setting cost on six seconds of stereo 48 kHz audio: the whole computation in its worst
// case (a Drive found by bisection: fifteen engine passes), and its parts. Google Benchmark
// reports both wall time ("Time") and CPU time.
#include "analysis/Analyseur.h"
#include "analysis/SaturationMesuree.h"
#include "auto/CalculAuto.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace
{

constexpr double FS = 48000.0;

// Six seconds of music-like stereo material at about -12 dBFS: a bass and a melody line with
// some noise, slightly different on each side.
struct Passage6s
{
    std::vector<std::vector<float>> canaux;
    std::vector<const float*> pointeurs;

    Passage6s()
    {
        const size_t n = static_cast<size_t>(6.0 * FS);
        std::mt19937 alea(1);
        std::normal_distribution<float> bruit(0.0f, 0.01f);
        canaux.assign(2, std::vector<float>(n));
        for (size_t i = 0; i < n; ++i)
        {
            const double t = static_cast<double>(i) / FS;
            const double basse = 0.15 * std::sin(2.0 * std::numbers::pi * 98.0 * t);
            const double melodie =
                0.08 * std::sin(2.0 * std::numbers::pi * (440.0 + 40.0 * std::sin(t)) * t);
            canaux[0][i] = static_cast<float>(basse + melodie) + bruit(alea);
            canaux[1][i] = static_cast<float>(basse + 0.7 * melodie) + bruit(alea);
        }
        for (const auto& c : canaux)
            pointeurs.push_back(c.data());
    }

    tolvren::Passage passage() const
    {
        return {pointeurs.data(), 2, static_cast<int>(canaux[0].size()), false};
    }
};

const Passage6s& passage6s()
{
    static const Passage6s p;
    return p;
}

void calculerAutoPireCas(benchmark::State& etat)
{
    const tolvren::Passage p = passage6s().passage();
    for (auto _ : etat)
    {
        auto r = saturateur::calculerAuto(p, FS, "Lead Vocal");
        benchmark::DoNotOptimize(r);
    }
    // Worst case only when the search bisected (a Drive strictly between 0 and 100): then the
    // engine ran fifteen times.
    const saturateur::Analyse a = saturateur::analyser(p, FS, "Lead Vocal");
    etat.counters["drive"] = a.drive;
    etat.counters["bissection"] = (a.drive > 0.0 && a.drive < 100.0) ? 1 : 0;
}

void analyseurSeul(benchmark::State& etat)
{
    const Passage6s& p = passage6s();
    for (auto _ : etat)
    {
        tolvren::Analyseur a;
        a.preparer(FS, 2);
        a.ajouter(p.canaux[0].data(), p.canaux[1].data(), static_cast<int>(p.canaux[0].size()));
        benchmark::DoNotOptimize(a.mesures());
    }
}

void unePasseMoteur(benchmark::State& etat)
{
    const tolvren::Passage p = passage6s().passage();
    for (auto _ : etat)
        benchmark::DoNotOptimize(saturateur::saturationMesuree(p, FS, 1, 50.0, 100.0));
}

} // namespace

// Wall time is what the user waits for; CPU time counts both cores (the search measures the
// likely next Drive on the second one).
BENCHMARK(calculerAutoPireCas)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(analyseurSeul)->Unit(benchmark::kMillisecond);
BENCHMARK(unePasseMoteur)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
