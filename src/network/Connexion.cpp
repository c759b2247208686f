#include "network/Decodage.h"
#include "network/Membre.h"
#include "network/Trame.h"

namespace tolvren::reseau
{

Membre::Connexion::Connexion(Membre& m)
    : juce::InterprocessConnection(m.surFilMessages, MAGIE), membre(m)
{
}

Membre::Connexion::~Connexion()
{
    // Before anything of this object goes: no callback may reach it afterwards.
    disconnect(-1, Notify::no);
}

void Membre::Connexion::connectionMade() {}

// Message thread.
void Membre::Connexion::connectionLost()
{
    membre.connecte.store(false);
}

// Message thread.
void Membre::Connexion::messageReceived(const juce::MemoryBlock& donnees)
{
    const auto message = lireMessage(donnees.getData(), donnees.getSize());
    const auto type = message["type"].toString();

    if (type == "regler")
    {
        const auto parametre = message["parametre"].toString();
        const auto* o = message.getDynamicObject();
        if (o != nullptr && o->hasProperty("brut"))
        {
            if (membre.reglerBrut)
                membre.reglerBrut(parametre, enFlottant(message["brut"]));
        }
        else if (membre.reglerNormalise)
        {
            membre.reglerNormalise(parametre, enFlottant(message["valeur"]));
        }
    }
    else if (type != "bienvenue" && membre.surMessage)
    {
        membre.surMessage(message);
    }
}

} // namespace tolvren::reseau
