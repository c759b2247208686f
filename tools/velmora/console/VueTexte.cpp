/*
 * Prints the instance table as successive blocks of plain text and reports the outcome of typed
 * commands on the same output. A refresh builds the table twice, once to print and once with the
 * ages blanked, to compare with the last one printed. Commands go through lireCommandes, whose
 * result decides whether entree() still offers the standard input.
 */
#include "VueTexte.h"

#include "Chemins.h"
#include "Colonnes.h"
#include "CommandeTexte.h"
#include "Disposition.h"
#include "SortieStandard.h"

#include <cmath>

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
    cli::ecrireSortie("velmora console: listening on 127.0.0.1:" + std::to_string(port) + "\n");
}

void VueTexte::rafraichir(double maintenantMs)
{
    // Nothing is recorded on this return, so a later call still sees the change: after a print at
    // 5000, 5999 returns and 6000 goes on.
    if (maintenantMs - dernierAffichageMs < PERIODE_MS)
        return;
    const auto d = disposer(LARGEUR_TEXTE, 0);
    std::string tableau, sansAges;
    const auto ajouter = [&](std::vector<std::string> textes)
    {
        // The printed row must come first, as the loop below blanks the ages in the same strings.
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
                textes.push_back(cli::afficher(cellule(c->instance, k, maintenantMs)));
            ajouter(std::move(textes));
            ++nombre;
        }
    // Even without instances the heading's newline makes the first table differ from the empty
    // dernierTableau, so it is printed.
    if (sansAges == dernierTableau)
        return;
    dernierTableau = sansAges;
    dernierAffichageMs = maintenantMs;
    std::string bloc = "\n";
    bloc.append(std::to_string(nombre)).append(nombre == 1 ? " instance\n" : " instances\n");
    cli::ecrireSortie(bloc.append(tableau));
}

void VueTexte::lireEntree(double maintenantMs)
{
    entreeOuverte = lireCommandes(
        lignes, 0, serveur, plages, maintenantMs,
        [&](const Client& c, const CommandeTexte& commande, double v)
        {
            const auto nom = cli::afficher(c.instance.nom());
            // NaN marks a value that was not sent.
            cli::ecrireSortie(
                std::isnan(v)
                    ? "not sent to " + nom + ": it has no such parameter or has stopped reading\n"
                    : "set " + cli::afficher(commande.parametre) + " to " +
                          texteReglage(commande.parametre, v, "") + " on " + nom + "\n");
        },
        [](const std::string& erreur)
        { cli::ecrireSortie("refused: " + cli::afficher(erreur) + "\n"); });
}

} // namespace velmora::console
