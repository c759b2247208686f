#include "Moteur.h"

#include <cmath>

namespace saturateur
{

// Message thread (processor) or the auto-setting worker (its own engine). Allocates.
void Moteur::preparer(double frequenceEchantillonnage, int nbCanaux, int facteurDemande, int)
{
    static constexpr int K_ETAGES[4] = {44, 9, 6, 5};
    static constexpr double ATTENUATION[4] = {125.0, 130.0, 140.0, 145.0};

    frequence = (frequenceEchantillonnage > 0.0 && std::isfinite(frequenceEchantillonnage))
                    ? frequenceEchantillonnage
                    : 48000.0;
    canaux = nbCanaux < 1 ? 1 : (nbCanaux > 2 ? 2 : nbCanaux);
    if (facteurDemande == 1 || facteurDemande == 2 || facteurDemande == 4)
        facteur = facteurDemande;
    else
        facteur = frequence <= 50000.0 ? 16 : (frequence <= 100000.0 ? 8 : 4);
    nbEtages = 0;
    while ((1 << nbEtages) < facteur)
        ++nbEtages;

    etages.resize(static_cast<size_t>(nbEtages), Etage{});
    for (int i = 0; i < nbEtages; ++i)
        etages[static_cast<size_t>(i)].concevoir(K_ETAGES[i], ATTENUATION[i]);

    int total = 0;
    for (int i = 0; i < nbEtages; ++i)
        total += (facteur >> (i + 1)) * (4 * K_ETAGES[i] + 2);
    retardHaut = (facteur - total % facteur) % facteur;
    latence = (total + retardHaut) / facteur;
    if (latence < 2)
        latence = 1;
    if (total + retardHaut == 0)
        retardHaut = facteur;

    for (int c = 0; c < 2; ++c)
    {
        retardSec[c].assign(static_cast<size_t>(latence), 0.0f);
        retardGrave[c].assign(static_cast<size_t>(latence), 0.0f);
        retardReference[c].assign(static_cast<size_t>(latence), 0.0f);
        retardHautLigne[c].assign(static_cast<size_t>(retardHaut > 1 ? retardHaut : 1), 0.0f);
        travail[c].assign(static_cast<size_t>(facteur * TRANCHE), 0.0f);
    }

    posRetard = 0;
    posHaut = 0;
    compteur = 0;
    energieAjout = energieSec = 0.0;
    aligner = true;
    premiereTranche = true;
    pret = true;
}

} // namespace saturateur
