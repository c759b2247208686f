#pragma once

#include "auto/FamilleDuNom.h"

namespace saturateur
{

// One row of the auto-setting's profile table: what kind of track, and the style, low cut and
// target measured saturation it calls for.
struct ProfilAuto
{
    const char* nom; // label shown to the user, UTF-8
    int style;       // order of NOMS_STYLES
    double coupeBas; // Hz; 10 = no low cut
    double cible;    // target measured saturation, dB
};

inline constexpr int NB_PROFILS = 13;

inline constexpr ProfilAuto PROFILS_AUTO[NB_PROFILS] = {
    {"Voix", 1, 100.0, -30.0},
    {"Chœurs", 0, 120.0, -32.0},
    {"Kick", 2, 10.0, -24.0},
    {"Caisse claire", 3, 150.0, -24.0},
    {"Charley / percussions", 2, 300.0, -30.0},
    {"Batterie", 2, 60.0, -26.0},
    {"Basse", 1, 50.0, -26.0},
    {"Sub / 808", 0, 10.0, -22.0},
    {"Lead / guitare / synthé", 1, 80.0, -27.0},
    {"Accords / nappes", 2, 80.0, -30.0},
    {"Effets", 2, 10.0, -32.0},
    {"Bus / mix", 2, 40.0, -36.0},
    {"Voix ou instrument", 1, 80.0, -30.0},
};

// The label of a profile; "Instrument" outside 0..12.
const char* nomDuProfil(int profil);

// The profile a name family leads to; -1 for Inconnue (the sound decides).
int profilDeFamille(tolvren::mixauto::Famille famille);

} // namespace saturateur
