#include "VueJson.h"

#include "CommandeTexte.h"
#include "LigneJson.h"

#include <cmath>
#include <cstdio>

namespace velmora::console
{

std::string parametresJson(const Instance& instance)
{
    std::string s = "[";
    for (const auto& p : instance.parametres)
    {
        if (s.size() > 1)
            s += ", ";
        s += LigneJson()
                 .texte("id", p.id)
                 .texte("name", p.nom)
                 .nombre("value", p.brut)
                 .nombre("normalised", p.valeur)
                 .texte("text", p.texte)
                 .objet();
    }
    return s + "]";
}

void VueJson::ecrire(const std::string& ligne)
{
    // One write per line, flushed at once: a script reading the pipe sees each event when it
    // happens.
    std::fwrite(ligne.data(), 1, ligne.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void VueJson::demarrer(int port)
{
    ecrire(LigneJson()
               .texte("event", "listening")
               .texte("address", "127.0.0.1")
               .nombre("port", port)
               .objet());
}

void VueJson::lireEntree(double maintenantMs)
{
    entreeOuverte = lireCommandes(
        lignes, 0, serveur, plages, maintenantMs,
        [](const Client& c, const CommandeTexte& commande, double v)
        {
            if (std::isnan(v))
            {
                ecrire(LigneJson()
                           .texte("event", "error")
                           .texte("id", c.instance.id)
                           .texte("message", "not sent: the instance has no such parameter or "
                                             "has stopped reading")
                           .objet());
                return;
            }
            ecrire(LigneJson()
                       .texte("event", "sent")
                       .texte("id", c.instance.id)
                       .texte("parameter", commande.parametre)
                       .nombre("value", v)
                       .objet());
        },
        [](const std::string& erreur)
        { ecrire(LigneJson().texte("event", "error").texte("message", erreur).objet()); });
}

void VueJson::rejoint(const Client& c)
{
    const auto& i = c.instance;
    ecrire(LigneJson()
               .texte("event", "joined")
               .texte("id", i.id)
               .texte("track", i.piste)
               .texte("host", i.logiciel)
               .texte("plugin", i.plugin)
               .texte("version", i.version)
               .json("parameters", parametresJson(i))
               .objet());
}

void VueJson::parametres(const Client& c)
{
    ecrire(LigneJson()
               .texte("event", "parameters")
               .texte("id", c.instance.id)
               .json("parameters", parametresJson(c.instance))
               .objet());
}

void VueJson::piste(const Client& c)
{
    ecrire(LigneJson()
               .texte("event", "track")
               .texte("id", c.instance.id)
               .texte("track", c.instance.piste)
               .objet());
}

void VueJson::niveaux(const Client& c)
{
    const auto& i = c.instance;
    ecrire(LigneJson()
               .texte("event", "levels")
               .texte("id", i.id)
               .nombre("input", i.entree)
               .nombre("output", i.sortie)
               .nombre("saturation", i.saturation)
               .nombre("autoGain", i.gainAuto)
               .objet());
}

void VueJson::parti(const Client& c, std::string_view raison)
{
    ecrire(LigneJson()
               .texte("event", "left")
               .texte("id", c.instance.id)
               .texte("reason", raison)
               .objet());
}

} // namespace velmora::console
