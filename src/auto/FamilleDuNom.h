#pragma once

#include <string>

namespace tolvren::mixauto
{

// What a track holds, guessed from its name. The values are stable: the auto-setting maps them
// to its profiles by number.
enum Famille : int
{
    Kick = 0,
    CaisseClaire = 1,
    Percussions = 2,
    Basse = 3,
    Sub = 4,
    Voix = 5,
    Choeurs = 6,
    Lead = 7,
    Accords = 8,
    Effets = 9,
    Batterie = 10,
    Inconnue = 11, // no keyword: the sound decides
    Bus = 12,
};

// Looks for keywords (French, English and the usual track-name abbreviations) in the UTF-8 name.
// Only ASCII capitals are lowered; every other byte is compared as it is. Pure and cheap.
Famille familleDuNom(const std::string& nom);

} // namespace tolvren::mixauto
