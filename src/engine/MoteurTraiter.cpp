#include "Moteur.h"

namespace saturateur
{

// Audio thread. Provisional: passes the input through unchanged.
void Moteur::traiter(float* const* canauxAudio, int, int n, const Reglages&,
                     float* ajoutSortie) noexcept
{
    if (canauxAudio == nullptr || canauxAudio[0] == nullptr || n <= 0 || !pret)
        return;
    if (ajoutSortie != nullptr)
        for (int i = 0; i < n; ++i)
            ajoutSortie[i] = 0.0f;
    compteur += n;
}

void Moteur::tranche(float* const*, int, int, float*) noexcept {}
void Moteur::constantes(int, int, int, int) noexcept {}
void Moteur::appliquerCourbe(int, int, int, const float*, float*, int, bool) noexcept {}

} // namespace saturateur
