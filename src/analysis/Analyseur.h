#pragma once

#include "analysis/Mesures.h"
#include "analysis/Reechantillonneur.h"
#include "engine/Biquad.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tolvren
{

// Offline loudness (BS.1770 K-weighting and gating, EBU loudness range with 3 s blocks every
// 1.02 s), interpolated peak, stereo and band balance of a passage, measured in one streaming
// pass at the power-of-two multiple of 48 kHz nearest to the passage's rate.
// One instance belongs to one thread (the auto-setting worker); preparer allocates.
class Analyseur
{
public:
    // sampleRate <= 0 (or not finite) stands for 48000 Hz; nbCanaux >= 2 measures two channels.
    void preparer(double sampleRate, int nbCanaux);
    // second may be null (or ignored with one channel): the second channel is then the first.
    void ajouter(const float* premier, const float* second, int n);
    // The per-sample work, on samples already at the analysis rate.
    void ajouterInterne(const float* gauche, const float* droite, int n);
    // In-place radix-2 transform over the length of re (a power of two up to the FFT size).
    void fft(std::vector<double>& re, std::vector<double>& im) const;
    // Gated loudness (LUFS) of the block values, and the indices of the kept blocks.
    std::pair<double, std::vector<int>> gating(const std::vector<double>& blocs,
                                               double porteRelative) const;
    Mesures mesures() const;

    double frequenceDemandee = 48000.0;
    double frequenceAnalyse = 48000.0;
    int canaux = 1;

    bool reechantillonner = false;
    Reechantillonneur reechantillonneurs[2];
    std::vector<float> reechantillonnes[2];

    saturateur::PonderationK ponderation;
    double etatsPonderation[2][2][2] = {}; // channel, stage (shelf, high-pass), state value

    int blocMomentane = 0, pasMomentane = 0, blocCourt = 0, pasCourt = 0;
    std::vector<float> anneaux[2]; // K-weighted signal, short-term block long
    int indexAnneau = 0;
    std::vector<double> blocsMomentanes, blocsCourts; // summed mean squares

    float histoire[2][4] = {}; // last four raw samples, oldest first
    double crete = 0.0;

    double sommeMilieu2 = 0.0, sommeCote2 = 0.0, sommeGD = 0.0, sommeG2 = 0.0, sommeD2 = 0.0;

    int tailleFft = 4096;
    std::vector<float> anneauMilieu, anneauCote, fenetre;
    int indexSpectre = 0;
    std::vector<double> cosinus, sinus;
    std::vector<double> re, im; // work vectors of the spectrum frames
    std::vector<double> puissanceMilieu, puissanceCote;
    std::int64_t trames = 0;

    std::int64_t compte = 0; // samples fed at the analysis rate

private:
    void trameSpectre();
    double moyenneCarree(int longueur) const;
    void effacer();
};

} // namespace tolvren
