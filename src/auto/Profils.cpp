#include "auto/Profils.h"

namespace saturateur
{

const char* nomDuProfil(int profil)
{
    return profil >= 0 && profil < NB_PROFILS ? PROFILS_AUTO[profil].nom : "Instrument";
}

int profilDeFamille(tolvren::mixauto::Famille famille)
{
    using namespace tolvren::mixauto;
    switch (famille)
    {
    case Kick:
        return 2;
    case CaisseClaire:
        return 3;
    case Percussions:
        return 4;
    case Basse:
        return 6;
    case Sub:
        return 7;
    case Voix:
        return 0;
    case Choeurs:
        return 1;
    case Lead:
        return 8;
    case Accords:
        return 9;
    case Effets:
        return 10;
    case Batterie:
        return 5;
    case Bus:
        return 11;
    case Inconnue:
        break;
    }
    return -1;
}

} // namespace saturateur
