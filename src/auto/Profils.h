#pragma once

#include "auto/FamilleDuNom.h"
#include "engine/Styles.h"

namespace saturateur
{

// One row of the auto-setting's profile table: what kind of track, and the style, low cut and
// target measured saturation it calls for.
struct ProfilAuto
{
    const char* nom; // label shown to the user, UTF-8
    Style style;
    double coupeBas; // Hz; 10 = no low cut
    double cible;    // target measured saturation, dB
};

inline constexpr int NB_PROFILS = 13;

inline constexpr ProfilAuto PROFILS_AUTO[NB_PROFILS] = {
    {"Voix", Tube, 100.0, -30.0},
    {"Chœurs", Warm, 120.0, -32.0},
    {"Kick", Tape, 10.0, -24.0},
    {"Caisse claire", Crunch, 150.0, -24.0},
    {"Charley / percussions", Tape, 300.0, -30.0},
    {"Batterie", Tape, 60.0, -26.0},
    {"Basse", Tube, 50.0, -26.0},
    {"Sub / 808", Warm, 10.0, -22.0},
    {"Lead / guitare / synthé", Tube, 80.0, -27.0},
    {"Accords / nappes", Tape, 80.0, -30.0},
    {"Effets", Tape, 10.0, -32.0},
    {"Bus / mix", Tape, 40.0, -36.0},
    {"Voix ou instrument", Tube, 80.0, -30.0},
};

// Added to the profile's label when the sound, not the track name, chose it.
inline constexpr const char* D_APRES_LE_SON = " (d'après le son)";

// The label of a profile; "Instrument" outside 0..12.
const char* nomDuProfil(int profil);

// The profile a name family leads to; -1 for Inconnue (the sound decides).
int profilDeFamille(tolvren::mixauto::Famille famille);

} // namespace saturateur
