#pragma once

#include "auto/controleur/AutoReglage.h"
#include "engine/Moteur.h"
#include "engine/Reglages.h"
#include "network/Membre.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// One plug-in instance. Message thread: construction, prepareToPlay, state calls,
// createEditor. Audio thread: processBlock, processBlockBypassed, traiterMoteur, which never
// lock, allocate or throw. Other threads read the meter block, which is atomics only; the
// measurement thread and the network member's thread run for the instance's whole life.
class VelmoraProcessor : public juce::AudioProcessor
{
public:
    static constexpr int TAILLE_ANNEAU = 8192;
    static constexpr int TRANCHE_MAX = 1024;

    // Every 300 ms, sends the levels of the last period to the analyser (defined in FilMesures.h).
    class FilMesures;

    // Whether the instance joins the analyser application on the local link. An offline render
    // is not an instance of the user's session: it neither appears in the analyser nor takes
    // settings from it.
    enum class Lien
    {
        Rejoindre,
        Aucun
    };

    explicit VelmoraProcessor(Lien lien = Lien::Rejoindre);
    ~VelmoraProcessor() override;

    const juce::String getName() const override { return "Velmora"; }
    void prepareToPlay(double frequence, int tailleBlocMax) override;
    void releaseResources() override {}
    // Single precision only: the double-precision forms stay the framework's (never called,
    // since double processing is not offered).
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    // The state blob's XML root, and the parameter tree's type.
    static constexpr const char* RACINE_ETAT = "VELMORA";
    // Whether a blob is a state setStateInformation loads (anything else it ignores).
    static bool estUnEtat(const void* data, int sizeInBytes);
    // Host's thread: keeps the track name for the analyser and the Auto worker.
    void updateTrackProperties(const TrackProperties& proprietes) override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    // The block's largest |sample| before and after the engine, 0 when not finite.
    struct Cretes
    {
        float entree = 0.0f, sortie = 0.0f;
    };
    // Runs the engine over the block in slices of at most TRANCHE_MAX samples and feeds the
    // rings and meters. Audio thread only.
    Cretes traiterMoteur(juce::AudioBuffer<float>& bloc, int n,
                         const saturateur::Reglages& r) noexcept;

    juce::AudioProcessorValueTreeState parametres;
    saturateur::Moteur moteur;
    tolvren::reseau::Membre reseau;

    // Meter block: written by the audio thread only, read by the editor and the measurement
    // thread. Peaks and sums are "taken" (exchanged with 0) by exactly one reader each.
    std::atomic<double> dernierSonMs{0.0};
    std::atomic<float> creteEntree{0.0f};
    std::atomic<float> creteSortie{0.0f};
    std::atomic<double> sommeAjout{0.0};
    std::atomic<double> sommeSec{0.0};
    std::array<std::atomic<float>, TAILLE_ANNEAU> anneauEntree{};
    std::array<std::atomic<float>, TAILLE_ANNEAU> anneauSortie{};
    std::array<std::atomic<float>, TAILLE_ANNEAU> anneauAjout{};
    std::atomic<int> positionAnneau{0};
    std::atomic<float> creteEntreeEcran{0.0f};
    std::atomic<float> creteSortieEcran{0.0f};
    std::atomic<double> carresEntree{0.0};
    std::atomic<double> carresSortie{0.0};
    // 64-bit: with the window closed nobody takes it, and at 192 kHz 32 bits last three hours.
    std::atomic<std::int64_t> nombreEchantillons{0};
    std::atomic<float> gainAuto{0.0f};
    std::atomic<float> saturationDb{-120.0f};

    std::vector<std::atomic<float>*> valeurs;
    std::unique_ptr<FilMesures> filMesures;

    std::array<float, TRANCHE_MAX> brouillonSec{};
    std::array<float, TRANCHE_MAX> brouillonAjout{};
    std::array<float, TRANCHE_MAX> brouillonSortie{};
    std::vector<float> retardMono;
    int positionRetard = 0;
    double energieLissee[2] = {1e-12, 1.0};
    tolvren::autoreglage::Auto autoReglage;

private:
    // The host's last reported track name (UTF-8); the Auto worker classifies the track by it.
    std::string nomDePiste() const;
    int nombreCanaux() const noexcept;
    saturateur::Reglages lireReglages() const noexcept;
    // Delays the slice's dry mix in brouillonSec by the engine's latency, so that the three
    // spectra line up. Audio thread.
    void retarderSec(int len) noexcept;
    // Shared start of both processing calls; false when the block must be left alone.
    bool preparerBloc(juce::AudioBuffer<float>& bloc, int n) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraProcessor)
};
