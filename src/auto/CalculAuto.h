#pragma once

#include "analysis/Mesures.h"
#include "analysis/Passage.h"
#include "auto/Resultat.h"
#include "engine/Styles.h"

#include <string>
#include <utility>

namespace saturateur
{

// The decisions of one auto-setting computation.
struct Analyse
{
    int profil = 12;            // row of PROFILS_AUTO
    bool parNom = false;        // false when the profile came from the sound
    int style = Tube;           // a Style
    double coupeBas = 10.0;     // Hz
    double cible = -30.0;       // target measured saturation, dB
    double drive = 0.0;         // 0..100
    double saturation = -200.0; // measured saturation at that drive, dB
    bool driveMax = false;      // Drive 100 still stays under the target
    std::string erreur;         // why the passage was refused (UTF-8), empty otherwise
};

// Profile from the name family, checked against the sound: a Kick, Basse or Sub name with no
// lows, or a Percussions name with no highs, lets the band balance (or the sound profile)
// decide. Returns (profil, parNom).
std::pair<int, bool> choisirProfil(int famille, const tolvren::Mesures& m,
                                   const tolvren::Passage& passage, double sampleRate);

// Classifies the passage and searches the Drive by running the engine over it (up to fifteen
// passes); non-finite samples count as silence. Auto-setting worker thread; allocation failures
// propagate.
Analyse analyser(const tolvren::Passage& passage, double sampleRate, const std::string& nomPiste);

// The eight settings and the French one-line summary of an analysis.
tolvren::autoreglage::Resultat resultatDe(const Analyse& a);

// analyser, then resultatDe. nomPiste is the host's track name in UTF-8.
tolvren::autoreglage::Resultat calculerAuto(const tolvren::Passage& passage, double sampleRate,
                                            const std::string& nomPiste);

} // namespace saturateur
