#pragma once

#include "Plages.h"
#include "Serveur.h"

#include <functional>
#include <string>
#include <string_view>

// Settings asked on the standard input when the console writes JSON or plain text, one JSON
// object per line: {"command": "set", "id": ID, "parameter": "drive", "value": 40}, where ID is
// an instance's id or "*" for every instance and the value is in the parameter's units.
namespace velmora::console
{

inline constexpr std::string_view TOUTES = "*";

struct CommandeTexte
{
    std::string erreur; // why the line was refused; empty when it was not
    std::string id, parametre;
    double valeur = INCONNU;
};

CommandeTexte lireCommandeTexte(std::string_view ligne);

// Sends the setting to every instance it names; `envoye` is told each instance and the value
// sent (NaN when nothing could be sent: the instance lacks the parameter, or has stopped
// reading). Returns an error text for a refused line, an unknown parameter, or an id no
// instance has.
std::string executer(const CommandeTexte& commande, Serveur& serveur, const Plages& plages,
                     double maintenantMs, const std::function<void(const Client&, double)>& envoye);

class LecteurLignes;

// Reads what waits on the descriptor and carries out each whole line: `envoye` is told each
// instance a value went to, `erreur` each refused line. False at the end of the input.
bool lireCommandes(LecteurLignes& lignes, int fd, Serveur& serveur, const Plages& plages,
                   double maintenantMs,
                   const std::function<void(const Client&, const CommandeTexte&, double)>& envoye,
                   const std::function<void(const std::string&)>& erreur);

} // namespace velmora::console
