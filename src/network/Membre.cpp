#include "network/Membre.h"

#include "network/Objet.h"
#include "network/Port.h"
#include "network/Trame.h"

#include <cmath>

namespace tolvren::reseau
{
namespace
{

double maintenantMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

} // namespace

Membre::Membre(const juce::String& nom, const juce::String& r, const juce::String& v, bool surFil)
    : juce::Thread("Reseau Tolvren"), nomPlugin(nom), role(r), version(v), surFilMessages(surFil),
      identifiant(juce::Uuid().toString())
{
}

Membre::~Membre()
{
    // Every wait of the thread is bounded (a connection attempt, one frame's write, the poll),
    // so it ends well inside this.
    stopThread(3000);
    fermer();
}

void Membre::envoyer(const juce::var& message)
{
    mettreEnFile(message);
}

bool Membre::mettreEnFile(const juce::var& message)
{
    if (!connecte.load())
        return false;
    auto trame = trameDe(message);
    if (trame.empty())
        return false;
    {
        const std::lock_guard<std::mutex> garde(verrou);
        if (!connecte.load() || fileEnvoi.size() >= FILE_MAX_TRAMES)
            return false;
        fileEnvoi.push_back(std::move(trame));
    }
    notify();
    return true;
}

void Membre::run()
{
    double prochainSondage = 0.0;
    while (!threadShouldExit())
    {
        if (connecte.load())
        {
            if (maintenantMs() >= prochainSondage)
            {
                verifierLien();
                envoyerParametresSiChanges();
                prochainSondage = maintenantMs() + PERIODE_SONDAGE_MS;
            }
            viderFile();
            // Woken early by envoyer, so queued frames go out at once.
            const double reste = prochainSondage - maintenantMs();
            if (connecte.load() && reste > 0.0)
                wait(static_cast<int>(std::ceil(reste)));
        }
        else if ((connexion == nullptr || !connexion->pairFautif()) && seRelier())
        {
            prochainSondage = maintenantMs() + PERIODE_SONDAGE_MS;
        }
        else
        {
            // Closes a lost connection, one whose "bonjour" could not be written, or one whose
            // peer misbehaved.
            fermer();
            wait(PAUSE_RECONNEXION_MS);
        }
    }
}

void Membre::fermer()
{
    std::unique_ptr<Connexion> ancienne;
    {
        const std::lock_guard<std::mutex> garde(verrou);
        ancienne = std::move(connexion);
        fileEnvoi.clear();
    }
}

void Membre::verifierLien()
{
    if (connexion == nullptr || !connexion->estOuverte())
        connecte.store(false);
}

void Membre::envoyerParametresSiChanges()
{
    if (!lireParametres || !connecte.load())
        return;
    const auto liste = lireParametres();
    const auto texte = juce::JSON::toString(liste, true, 15);
    // Recorded only once queued: a list dropped on a full queue goes out at the next poll.
    if (texte != dernierEnvoi &&
        mettreEnFile(objet({{"type", "parametres"}, {"parametres", liste}})))
        dernierEnvoi = texte;
}

void Membre::viderFile()
{
    while (connecte.load() && !threadShouldExit())
    {
        std::string trame;
        {
            const std::lock_guard<std::mutex> garde(verrou);
            if (fileEnvoi.empty())
                return;
            trame = std::move(fileEnvoi.front());
            fileEnvoi.pop_front();
        }
        if (connexion == nullptr || !connexion->ecrire(trame, DELAI_ECRITURE_MS))
            connecte.store(false);
    }
}

bool Membre::seRelier()
{
    const int premier = premierPort();
    for (int port = premier; port < premier + NOMBRE_PORTS && !threadShouldExit(); ++port)
    {
        auto essai = std::make_unique<Connexion>(*this);
        if (!essai->connecter("127.0.0.1", port, DELAI_CONNEXION_MS))
            continue;

        const auto liste = lireParametres ? lireParametres() : juce::var(juce::Array<juce::var>());
        dernierEnvoi = juce::JSON::toString(liste, true, 15);
        std::unique_ptr<Connexion> ancienne;
        juce::String pisteAnnoncee;
        {
            const std::lock_guard<std::mutex> garde(verrou);
            ancienne = std::move(connexion);
            connexion = std::move(essai);
            pisteAnnoncee = piste;
            fileEnvoi.clear();
        }
        ancienne.reset();

        const auto bonjour = objet({{"type", "bonjour"},
                                    {"id", identifiant},
                                    {"plugin", nomPlugin},
                                    {"role", role},
                                    {"version", version},
                                    {"piste", pisteAnnoncee},
                                    {"logiciel", logiciel},
                                    {"parametres", liste}});
        const auto trame = trameDe(bonjour);
        if (trame.empty() || !connexion->ecrire(trame, DELAI_ECRITURE_MS))
            return false;

        // connecte goes up only once "bonjour" is out, so nothing can precede it; a track name
        // the host reported meanwhile follows at once.
        const std::lock_guard<std::mutex> garde(verrou);
        connecte.store(true);
        if (piste != pisteAnnoncee)
            if (auto suite = trameDe(objet({{"type", "piste"}, {"piste", piste}})); !suite.empty())
                fileEnvoi.push_back(std::move(suite));
        return true;
    }
    return false;
}

} // namespace tolvren::reseau
