#pragma once

#include "editor/Harmoniques.h"
#include "editor/VelmoraEditor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// The display across the top of the window: the style's curve with the part the sound travels
// lit up, the harmonics it adds, the spectra of input, output and added signal, and the
// volume meters. Fed once per editor tick from the processor's atomics and rings (read
// without a lock: a spectrum may mix two neighbouring blocks). Message thread.
class VelmoraEditor::Ecran : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int ORDRE = 12;
    static constexpr int TAILLE = 1 << ORDRE; // 4096-point spectra

    explicit Ecran(VelmoraProcessor& p);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The per-tick update; repaints when anything shown changed.
    void actualiser();
    // Turns the magnitudes in tampon into one spectrum's columns.
    void colonnes(std::vector<float>& cible);

    // Whether the "play your track" hint and the "ajouté" figure are shown.
    bool inviteVisible() const;
    bool ajouteVisible() const;

    // The curve zone's caption for the current settings, rate and oversampling factor.
    juce::String legendeCourbe() const;

    // The settings as the processor rounds them.
    saturateur::Reglages lireReglages() const;
    double frequence() const;

    VelmoraProcessor& processeur;
    juce::dsp::FFT fft{ORDRE};
    std::array<float, TAILLE> fenetre{};
    std::vector<float> tampon;
    std::vector<float> colonnesEntree, colonnesSortie, colonnesAjout, colonnesTemp;
    int positionVue = -1;
    int toursSansSon = 0;
    int tenueEntree = 0, tenueSortie = 0;
    struct Niveaux
    {
        float efficaceEntree = -100.0f, efficaceSortie = -100.0f;
        float creteTenueEntree = -100.0f, creteTenueSortie = -100.0f;
    } niveaux;
    float creteLissee = 0.0f;
    float niveauHarmoniques = 0.5f;
    float thd = 0.0f, gainAutoDb = 0.0f, saturationDb = -120.0f;
    std::array<float, 11> harmoniques{};
    saturateur::Reglages reglagesVus;
    juce::Rectangle<float> zoneCourbe, zoneHarmoniques, zoneSpectre, zoneVolume;

private:
    void spectre(const std::array<std::atomic<float>, VelmoraProcessor::TAILLE_ANNEAU>& anneau,
                 int position, std::vector<float>& cible);
    void peindreCourbe(juce::Graphics& g, const saturateur::Reglages& r);
    void peindreHarmoniques(juce::Graphics& g);
    void peindreSpectre(juce::Graphics& g);
    void peindreVolume(juce::Graphics& g, const saturateur::Reglages& r);
    void peindreInvite(juce::Graphics& g);
};
