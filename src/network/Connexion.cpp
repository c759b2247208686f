#include "network/Decodage.h"
#include "network/LecteurTrames.h"
#include "network/Membre.h"
#include "network/Prise.h"

#include <array>
#include <condition_variable>

namespace tolvren::reseau
{
namespace
{

// How long the reader waits for bytes before looking at its stop flag again.
constexpr int ATTENTE_LECTURE_MS = 100;
// Payload bytes handed to the message thread and not yet taken: past this, the reader stops
// reading (the peer then waits on its own socket) rather than letting a flood pile up.
constexpr std::size_t PLAFOND_EN_ATTENTE = 2 * std::size_t{CHARGE_MAX};

} // namespace

// Shared with the deliveries queued on the message thread, which may outlive the connection.
struct Membre::Connexion::Boite
{
    std::mutex verrou; // held while a callback runs, so the connection cannot go meanwhile
    std::condition_variable place;
    Connexion* cible = nullptr;
    std::size_t enAttente = 0;
    std::atomic<bool> arret{false};
};

Membre::Connexion::Connexion(Membre& m) : membre(m), boite(std::make_shared<Boite>())
{
    boite->cible = this;
}

Membre::Connexion::~Connexion()
{
    {
        const std::lock_guard<std::mutex> garde(boite->verrou);
        boite->cible = nullptr;
        boite->arret.store(true);
    }
    boite->place.notify_all();
    interrompre(prise.getRawSocketHandle());
    if (lecteur.joinable())
        lecteur.join();
    prise.close();
}

bool Membre::Connexion::connecter(const juce::String& hote, int port, int delaiMs)
{
    if (!prise.connect(hote, port, delaiMs))
        return false;
    ouverte.store(true);
    try
    {
        lecteur = std::thread([this] { lire(); });
    }
    catch (...)
    {
        // No thread to read with (resources exhausted): the link cannot work.
        ouverte.store(false);
        prise.close();
        return false;
    }
    return true;
}

bool Membre::Connexion::ecrire(const std::string& trame, int delaiMs)
{
    if (!ouverte.load())
        return false;
    if (ecrireAvant(prise.getRawSocketHandle(), trame.data(), trame.size(), delaiMs))
        return true;
    // Part of the frame may have gone out: the stream cannot be resumed.
    fautif.store(true);
    ouverte.store(false);
    interrompre(prise.getRawSocketHandle());
    return false;
}

// Reader thread.
void Membre::Connexion::lire()
{
    livrer([](Connexion& c) { c.connectionMade(); }, 0);
    LecteurTrames decoupe;
    std::array<char, 16384> morceau{};
    const int fd = prise.getRawSocketHandle();
    bool rompu = false;
    while (!rompu && !boite->arret.load())
    {
        const long n = lireDisponible(fd, morceau.data(), morceau.size(), ATTENTE_LECTURE_MS);
        if (n < 0)
            break;
        std::size_t fait = 0;
        while (fait < static_cast<std::size_t>(n))
        {
            std::size_t pris = 0;
            const auto etat =
                decoupe.ajouter(morceau.data() + fait, static_cast<std::size_t>(n) - fait, pris);
            fait += pris;
            if (etat == LecteurTrames::Etat::Rompu)
            {
                rompu = true;
                break;
            }
            if (etat == LecteurTrames::Etat::Trame)
            {
                const auto taille = decoupe.charge.size();
                livrer([donnees = juce::MemoryBlock(decoupe.charge.data(), taille)](Connexion& c)
                       { c.messageReceived(donnees); },
                       taille);
                decoupe.charge = {};
            }
        }
    }
    if (rompu)
        fautif.store(true);
    ouverte.store(false);
    interrompre(fd);
    if (!boite->arret.load())
        livrer([](Connexion& c) { c.connectionLost(); }, 0);
}

void Membre::Connexion::livrer(std::function<void(Connexion&)> appel, std::size_t octets)
{
    if (!membre.surFilMessages)
    {
        const std::lock_guard<std::mutex> garde(boite->verrou);
        if (boite->cible != nullptr)
            appel(*boite->cible);
        return;
    }

    {
        std::unique_lock<std::mutex> garde(boite->verrou);
        boite->place.wait(garde,
                          [this, octets]
                          {
                              return boite->arret.load() || boite->enAttente == 0 ||
                                     boite->enAttente + octets <= PLAFOND_EN_ATTENTE;
                          });
        if (boite->arret.load())
            return;
        boite->enAttente += octets;
    }

    auto b = boite;
    const bool poste = juce::MessageManager::callAsync(
        [b, appel = std::move(appel), octets]
        {
            const std::lock_guard<std::mutex> garde(b->verrou);
            b->enAttente -= octets;
            b->place.notify_all();
            if (b->cible != nullptr)
                appel(*b->cible);
        });
    if (!poste)
    {
        const std::lock_guard<std::mutex> garde(boite->verrou);
        boite->enAttente -= octets;
    }
}

void Membre::Connexion::connectionMade() {}

void Membre::Connexion::connectionLost()
{
    membre.connecte.store(false);
}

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
