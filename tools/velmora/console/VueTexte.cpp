#include "VueTexte.h"

#include "Colonnes.h"
#include "CommandeTexte.h"
#include "Disposition.h"
#include "Largeur.h"

#include <cmath>
#include <iostream>

namespace velmora::console
{
namespace
{

// Wide enough for every column: a dumb terminal says nothing of its width.
constexpr int LARGEUR_TEXTE = 1000;

} // namespace

void VueTexte::demarrer(int p)
{
    port = p;
    std::cout << "velmora console: listening on 127.0.0.1:" << port << std::endl;
}

void VueTexte::rafraichir(double maintenantMs)
{
    if (maintenantMs - dernierAffichageMs < PERIODE_MS)
        return;
    const auto d = disposer(LARGEUR_TEXTE, 0);
    std::string tableau, sansAges;
    const auto ajouter = [&](std::vector<std::string> textes)
    {
        tableau += d.ligne(textes, "") + "\n";
        for (std::size_t k = 0; k < NOMBRE_COLONNES; ++k)
            if (COLONNES[k].contenu == Colonne::Contenu::Age)
                textes[k].clear();
        sansAges += d.ligne(textes, "") + "\n";
    };
    ajouter(d.titres());
    std::size_t nombre = 0;
    for (const auto& c : serveur.clients())
        if (c->rejoint)
        {
            std::vector<std::string> textes;
            for (std::size_t k = 0; k < NOMBRE_COLONNES; ++k)
                textes.push_back(cellule(c->instance, k, maintenantMs));
            ajouter(std::move(textes));
            ++nombre;
        }
    if (sansAges == dernierTableau)
        return;
    dernierTableau = sansAges;
    dernierAffichageMs = maintenantMs;
    std::cout << "\n"
              << nombre << (nombre == 1 ? " instance" : " instances") << "\n"
              << tableau << std::flush;
}

void VueTexte::lireEntree(double maintenantMs)
{
    entreeOuverte = lireCommandes(
        lignes, 0, serveur, plages, maintenantMs,
        [&](const Client& c, const CommandeTexte& commande, double v)
        {
            if (std::isnan(v))
            {
                std::cout << "not sent to " << affichable(c.instance.nom())
                          << ": it has no such parameter or has stopped reading" << std::endl;
                return;
            }
            std::cout << "set " << affichable(commande.parametre) << " to "
                      << texteReglage(commande.parametre, v, "") << " on "
                      << affichable(c.instance.nom()) << std::endl;
        },
        [](const std::string& erreur)
        { std::cout << "refused: " << affichable(erreur) << std::endl; });
}

} // namespace velmora::console
