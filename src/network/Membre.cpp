#include "network/Membre.h"

#include "network/Objet.h"
#include "network/Port.h"
#include "network/Trame.h"

namespace tolvren::reseau
{

Membre::Membre(const juce::String& nom, const juce::String& r, const juce::String& v, bool surFil)
    : juce::Thread("Reseau Tolvren"), nomPlugin(nom), role(r), version(v), surFilMessages(surFil),
      identifiant(juce::Uuid().toString())
{
}

Membre::~Membre()
{
    stopThread(3000);
    const std::lock_guard<std::mutex> garde(verrou);
    connexion.reset();
}

void Membre::envoyer(const juce::var& message)
{
    if (!connecte.load())
        return;
    const auto octets = octetsDe(message);
    const std::lock_guard<std::mutex> garde(verrou);
    if (connexion != nullptr && connecte.load() && !envoyerTrame(*connexion, octets))
        connecte.store(false);
}

void Membre::run()
{
    while (!threadShouldExit())
    {
        if (connecte.load())
        {
            verifierLien();
            envoyerParametresSiChanges();
            wait(250);
        }
        else if (seRelier())
        {
            wait(250);
        }
        else
        {
            {
                // Closes a lost connection, or one whose "bonjour" could not be written.
                const std::lock_guard<std::mutex> garde(verrou);
                connexion.reset();
            }
            wait(2000);
        }
    }
}

void Membre::verifierLien()
{
    const std::lock_guard<std::mutex> garde(verrou);
    if (connexion == nullptr || !connexion->isConnected())
        connecte.store(false);
}

void Membre::envoyerParametresSiChanges()
{
    if (!lireParametres || !connecte.load())
        return;
    const auto liste = lireParametres();
    const auto texte = juce::JSON::toString(liste, true, 15);
    if (texte == dernierEnvoi)
        return;
    dernierEnvoi = texte;
    envoyer(objet({{"type", "parametres"}, {"parametres", liste}}));
}

bool Membre::seRelier()
{
    const int premier = premierPort();
    for (int port = premier; port < premier + NOMBRE_PORTS && !threadShouldExit(); ++port)
    {
        auto essai = std::make_unique<Connexion>(*this);
        if (!essai->connectToSocket("127.0.0.1", port, 250))
            continue;

        const auto liste = lireParametres ? lireParametres() : juce::var(juce::Array<juce::var>());
        const std::lock_guard<std::mutex> garde(verrou);
        connexion = std::move(essai);
        dernierEnvoi = juce::JSON::toString(liste, true, 15);
        // connecte is raised only once "bonjour" is written, under the same lock that guards
        // piste: no other frame can go out before it, and it carries the current track name.
        const auto bonjour = objet({{"type", "bonjour"},
                                    {"id", identifiant},
                                    {"plugin", nomPlugin},
                                    {"role", role},
                                    {"version", version},
                                    {"piste", piste},
                                    {"logiciel", logiciel},
                                    {"parametres", liste}});
        const bool ecrit = envoyerTrame(*connexion, octetsDe(bonjour));
        connecte.store(ecrit);
        return ecrit;
    }
    return false;
}

} // namespace tolvren::reseau
