// The editor's work per 33 ms tick: the display's update (three 4096-point spectra, the
// harmonic analysis) and a full paint of the window into an image, as the host would ask.
#include "editor/Ecran.h"
#include "editor/VelmoraEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace
{

// Feeds one tick's worth of audio (1584 samples at 48 kHz), so the ring position moves and
// every update recomputes the three spectra.
void nourrir(VelmoraProcessor& p, double& phase)
{
    juce::AudioBuffer<float> b(2, 528);
    juce::MidiBuffer midi;
    for (int bloc = 0; bloc < 3; ++bloc)
    {
        for (int i = 0; i < 528; ++i)
        {
            const float v = 0.6f * (float)std::sin(phase);
            phase += 2.0 * std::numbers::pi * 110.0 / 48000.0;
            b.setSample(0, i, v);
            b.setSample(1, i, v);
        }
        p.processBlock(b, midi);
    }
}

void BM_Actualiser(benchmark::State& etat)
{
    VelmoraProcessor p;
    p.prepareToPlay(48000.0, 528);
    VelmoraEditor ed(p);
    double phase = 0.0;
    for (auto _ : etat)
    {
        etat.PauseTiming();
        nourrir(p, phase);
        etat.ResumeTiming();
        ed.ecran->actualiser();
    }
}
BENCHMARK(BM_Actualiser)->Unit(benchmark::kMicrosecond);

// Paints one component of a window that has run ten ticks: the whole window, or the display
// alone (its share of the paint).
template <typename Choix> void peindre(benchmark::State& etat, Choix choisir)
{
    VelmoraProcessor p;
    p.prepareToPlay(48000.0, 528);
    VelmoraEditor ed(p);
    double phase = 0.0;
    for (int i = 0; i < 10; ++i)
    {
        nourrir(p, phase);
        ed.timerCallback();
    }
    juce::Component& composant = choisir(ed);
    juce::Image image(juce::Image::ARGB, composant.getWidth(), composant.getHeight(), true);
    for (auto _ : etat)
    {
        juce::Graphics g(image);
        composant.paintEntireComponent(g, false);
    }
}

void BM_PeindreFenetre(benchmark::State& etat)
{
    peindre(etat, [](VelmoraEditor& ed) -> juce::Component& { return ed; });
}
BENCHMARK(BM_PeindreFenetre)->Unit(benchmark::kMicrosecond);

void BM_PeindreEcran(benchmark::State& etat)
{
    peindre(etat, [](VelmoraEditor& ed) -> juce::Component& { return *ed.ecran; });
}
BENCHMARK(BM_PeindreEcran)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
