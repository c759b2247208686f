/*
 * Carries out the setting commands that arrive as JSON lines. For each call, lireCommandes reads
 * the descriptor once, then passes each complete line to lireCommandeTexte, which parses it, and
 * to executer, which applies it to the matching clients. A refusal travels as text, first in
 * CommandeTexte::erreur and then as the result of executer, so a bad line does not stop those
 * after it.
 */
#include "CommandeTexte.h"

#include "LecteurLignes.h"
#include "Reglage.h"

#include "network/JsonStrict.h"

#include <memory>

namespace velmora::console
{

CommandeTexte lireCommandeTexte(std::string_view ligne)
{
    using tolvren::reseau::Genre;
    CommandeTexte c;
    const auto membres = std::make_unique<tolvren::reseau::Membres>();
    if (!tolvren::reseau::lireJson(ligne.data(), ligne.size(), membres.get()) || !membres->estObjet)
    {
        c.erreur = "not a JSON object";
        return c;
    }
    const auto* commande = membres->chercher("command");
    if (commande == nullptr || !tolvren::reseau::chaineVaut(commande->texte, "set"))
    {
        c.erreur = "unknown command (the console takes \"set\")";
        return c;
    }
    c.id = texteDe(membres->chercher("id"));
    c.parametre = texteDe(membres->chercher("parameter"));
    const auto* valeur = membres->chercher("value");
    // The first failing check gives the error. A quoted number, "value": "40", is refused.
    if (c.id.empty())
        c.erreur = "\"id\" must name an instance, or be \"*\"";
    else if (c.parametre.empty())
        c.erreur = "\"parameter\" must be a parameter's id";
    else if (valeur == nullptr || valeur->genre != Genre::Nombre)
        c.erreur = "\"value\" must be a number";
    else
        c.valeur = nombreDe(valeur);
    return c;
}

std::string executer(const CommandeTexte& commande, Serveur& serveur, const Plages& plages,
                     double maintenantMs, const std::function<void(const Client&, double)>& envoye)
{
    if (!commande.erreur.empty())
        return commande.erreur;
    // Tested before the clients, so a misspelt parameter is reported even when no instance is
    // connected.
    if (plages.chercher(commande.parametre) == nullptr)
        return "unknown parameter \"" + commande.parametre +
               "\" (style, drive, ton, caractere, coupeBas, mix, sortie or autoGain)";
    bool trouve = false;
    for (const auto& c : serveur.clients())
    {
        // Clients that have not joined are passed over, even for "*". The loop goes on after a
        // match, so several clients with the same id each get the setting.
        if (!c->rejoint || (commande.id != TOUTES && c->instance.id != commande.id))
            continue;
        trouve = true;
        envoye(*c, regler(serveur, plages, *c, commande.parametre, commande.valeur, maintenantMs));
    }
    // An instance counts as found even when nothing could be sent to it; "*" with no joined
    // instance is an error.
    return trouve ? std::string() : "no instance has the id \"" + commande.id + "\"";
}

bool lireCommandes(LecteurLignes& lignes, int fd, Serveur& serveur, const Plages& plages,
                   double maintenantMs,
                   const std::function<void(const Client&, const CommandeTexte&, double)>& envoye,
                   const std::function<void(const std::string&)>& erreur)
{
    // One read may complete several lines or none. An unfinished line waits inside lignes, so the
    // same reader must be passed at each call.
    const bool ouverte = lignes.lire(fd);
    std::string ligne;
    bool tropLongue = false;
    while (lignes.suivante(ligne, tropLongue))
    {
        if (tropLongue)
        {
            erreur("line longer than " + std::to_string(LIGNE_MAX) + " bytes");
            continue;
        }
        if (ligne.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        const auto commande = lireCommandeTexte(ligne);
        const auto refus = executer(commande, serveur, plages, maintenantMs,
                                    [&](const Client& c, double v) { envoye(c, commande, v); });
        if (!refus.empty())
            erreur(refus);
    }
    return ouverte;
}

} // namespace velmora::console
