/*
 * Writes server events as JSON objects, one per line of standard output, and runs the text
 * commands read from standard input. Serveur calls rejoint, parametres, piste, niveaux and parti,
 * which build an object and pass it to ecrire. lireEntree reports the outcome of commands as
 * events in the same stream. Once lireCommandes returns false, entree() gives -1 and no more input
 * is asked for, while events go on.
 */
#include "VueJson.h"

#include "CommandeTexte.h"
#include "Json.h"
#include "SortieStandard.h"

#include "network/Objet.h"

#include <cmath>

namespace velmora::console
{
namespace
{

using tolvren::reseau::objet;

// Plug-in texts are UTF-8; JUCE's constructor from a plain char pointer expects ASCII, hence
// fromUTF8 with the length given.
juce::var texte(const std::string& s)
{
    return juce::String::fromUTF8(s.data(), static_cast<int>(s.size()));
}

// One line per event, written at once: a script reading the pipe sees each event when it
// happens.
void ecrire(const juce::var& evenement)
{
    cli::ecrireSortie(cli::enJson(evenement, false) + "\n");
}

} // namespace

juce::var parametresJson(const Instance& instance)
{
    juce::Array<juce::var> liste;
    // The field names cross over: "value" is brut, in the parameter's units, and "normalised" is
    // valeur, 0 to 1. Either can be INCONNU, a NaN that JSON has no number for, so both go through
    // cli::nombre.
    for (const auto& p : instance.parametres)
        liste.add(objet({{"id", texte(p.id)},
                         {"name", texte(p.nom)},
                         {"value", cli::nombre(p.brut)},
                         {"normalised", cli::nombre(p.valeur)},
                         {"text", texte(p.texte)}}));
    return liste;
}

void VueJson::demarrer(int port)
{
    ecrire(objet({{"event", "listening"}, {"address", "127.0.0.1"}, {"port", port}}));
}

void VueJson::lireEntree(double maintenantMs)
{
    entreeOuverte = lireCommandes(
        lignes, 0, serveur, plages, maintenantMs,
        [](const Client& c, const CommandeTexte& commande, double v)
        {
            // NaN is the sign that nothing was sent, as with regler. In the other case v is an
            // ordinary number and needs no cli::nombre.
            if (std::isnan(v))
                ecrire(objet({{"event", "error"},
                              {"id", texte(c.instance.id)},
                              {"message", "not sent: the instance has no such parameter or "
                                          "has stopped reading"}}));
            else
                ecrire(objet({{"event", "sent"},
                              {"id", texte(c.instance.id)},
                              {"parameter", texte(commande.parametre)},
                              {"value", v}}));
        },
        [](const std::string& erreur) {
            ecrire(objet({{"event", "error"}, {"message", texte(erreur)}}));
        });
}

void VueJson::rejoint(const Client& c)
{
    const auto& i = c.instance;
    ecrire(objet({{"event", "joined"},
                  {"id", texte(i.id)},
                  {"track", texte(i.piste)},
                  {"host", texte(i.logiciel)},
                  {"plugin", texte(i.plugin)},
                  {"version", texte(i.version)},
                  {"parameters", parametresJson(i)}}));
}

void VueJson::parametres(const Client& c)
{
    ecrire(objet({{"event", "parameters"},
                  {"id", texte(c.instance.id)},
                  {"parameters", parametresJson(c.instance)}}));
}

void VueJson::piste(const Client& c)
{
    ecrire(objet(
        {{"event", "track"}, {"id", texte(c.instance.id)}, {"track", texte(c.instance.piste)}}));
}

void VueJson::niveaux(const Client& c)
{
    // A level the message lacked is INCONNU here, not the value from an earlier message: recevoir
    // overwrites all four.
    const auto& i = c.instance;
    ecrire(objet({{"event", "levels"},
                  {"id", texte(i.id)},
                  {"input", cli::nombre(i.entree)},
                  {"output", cli::nombre(i.sortie)},
                  {"saturation", cli::nombre(i.saturation)},
                  {"autoGain", cli::nombre(i.gainAuto)}}));
}

void VueJson::parti(const Client& c, std::string_view raison)
{
    ecrire(objet(
        {{"event", "left"}, {"id", texte(c.instance.id)}, {"reason", texte(std::string(raison))}}));
}

} // namespace velmora::console
