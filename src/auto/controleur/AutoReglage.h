#pragma once

#include "auto/Resultat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tolvren::autoreglage
{

// The Auto button's controller: records the track's input on the audio thread (lock-free),
// computes settings on a worker thread, applies them on the message thread and puts the
// previous values back on the next click.
//
// Threads: `ecouter` on the audio thread only; `preparer` and the click operations, the
// reading functions and the timer on the message thread; `calcul` on the worker.
class Auto : private juce::Timer
{
public:
    enum Etat
    {
        Inactif = 0,
        Ecoute = 1,
        Calcul = 2,
        Applique = 3,
        Echec = 4
    };

    using FonctionCalcul = std::function<Resultat(const juce::AudioBuffer<float>&, double)>;

    Auto() = default;
    ~Auto() override;

    void preparer(double sampleRate, int nbCanaux);
    void ecouter(const juce::AudioBuffer<float>& bloc) noexcept;

    void lier(juce::AudioProcessorValueTreeState& arbre) { parametres = &arbre; }
    void demarrer();
    void arreter();
    void remettre();
    // The Auto button (message thread): starts when idle or failed, stops a listening,
    // restores the settings once applied, does nothing while computing.
    void cliquer(juce::AudioProcessorValueTreeState& arbre);

    Etat lireEtat() const noexcept { return static_cast<Etat>(etat.load()); }
    float lireProgression() const noexcept;
    juce::String lireMessage() const;

    FonctionCalcul calcul;

    // How long a listening waits for two seconds of sound; tests shorten it.
    double attenteMaxSecondes = 25.0;
    // Starts the worker; tests replace it to simulate a thread that cannot start.
    std::function<std::thread(std::function<void()>)> lancerFil = [](std::function<void()> f)
    { return std::thread(std::move(f)); };

private:
    void timerCallback() override;
    void echouer(const juce::String& texte);
    void poser(const std::vector<std::pair<juce::String, float>>& liste);
    void lancerCalcul(int nombre);
    void changerMessage(const juce::String& texte);
    int capacite() const noexcept { return longueurCapture.load(std::memory_order_acquire); }

    mutable std::mutex verrou;
    // Allocated and sized on the message thread only. The audio thread writes its samples
    // through the pointers below and never calls the buffer itself, whose bookkeeping (size,
    // "cleared" flag) is not meant to be shared between threads.
    juce::AudioBuffer<float> capture;
    std::array<std::atomic<float*>, 2> voiesCapture{};
    std::atomic<int> canauxCapture{0};
    std::atomic<int> longueurCapture{0};
    juce::AudioBuffer<float> copie;
    double frequence = 0.0;
    double debutMs = 0.0;
    std::atomic<int> ecrits{0};
    std::atomic<bool> enEcoute{false};
    std::atomic<bool> resultatPret{false};
    std::atomic<int> etat{Inactif};
    juce::AudioProcessorValueTreeState* parametres = nullptr;
    std::thread fil;
    Resultat resultat;
    std::vector<std::pair<juce::String, float>> avant;
    juce::String message;
};

} // namespace tolvren::autoreglage
