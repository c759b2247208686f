#include "network/JsonVersVar.h"
#include "network/LecteurTrames.h"
#include "network/Membre.h"
#include "network/Prise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace tolvren::reseau
{
namespace
{

// How long the reader waits for bytes before looking at its stop flag again.
constexpr int ATTENTE_LECTURE_MS = 100;

double maintenantMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// The latest value asked for one parameter, waiting for the message thread.
struct ReglageEnAttente
{
    std::array<char, IDENTIFIANT_MAX> identifiant{};
    std::size_t longueur = 0;
    bool enAttente = false;
    bool brut = false;
    float valeur = 0.0f;

    std::string_view nom() const noexcept { return {identifiant.data(), longueur}; }
};

// An empty name, or one holding a zero byte (which the framework's strings would cut short),
// names no parameter.
bool nommeUnParametre(std::string_view id) noexcept
{
    return !id.empty() && id.find('\0') == std::string_view::npos;
}

} // namespace

// Shared by the reader and the delivery waiting on the message thread, which may outlive the
// connection. Everything but `arret` is under `verrou`.
struct Membre::Connexion::Boite
{
    std::mutex verrou; // also held while a delivery acts, so the connection cannot go meanwhile
    Connexion* cible = nullptr;
    std::atomic<bool> arret{false};
    std::array<ReglageEnAttente, REGLAGES_MAX> reglages{};
    std::array<std::string, AUTRES_MAX> autres{}; // keep their capacity from one use to the next
    std::size_t nombreAutres = 0;
    bool perdue = false;
    bool postee = false; // a delivery is waiting on the message thread
    double finLivraisonMs = 0.0;

    bool aFaire() const noexcept
    {
        return perdue || nombreAutres > 0 ||
               std::any_of(reglages.begin(), reglages.end(),
                           [](const ReglageEnAttente& r) { return r.enAttente; });
    }

    // Message thread: acts on everything waiting, in a bounded time.
    static void livrer(const std::shared_ptr<Boite>& b)
    {
        const std::lock_guard<std::mutex> garde(b->verrou);
        auto* c = b->cible;
        for (auto& r : b->reglages)
            if (std::exchange(r.enAttente, false) && c != nullptr)
                c->appliquerReglage(r.nom(), r.brut, r.valeur);
        for (std::size_t k = 0; k < b->nombreAutres; ++k)
            if (c != nullptr)
                c->appliquerAutre(b->autres[k].data(), b->autres[k].size());
        b->nombreAutres = 0;
        if (std::exchange(b->perdue, false) && c != nullptr)
            c->connectionLost();
        b->postee = false;
        b->finLivraisonMs = maintenantMs();
    }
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
    LecteurTrames decoupe;
    // Working space for one payload's members, kept for the connection's life.
    const auto membres = std::make_unique<Membres>();
    std::array<char, 16384> morceau{};
    const int fd = prise.getRawSocketHandle();
    bool rompu = false;
    int attente = ATTENTE_LECTURE_MS;
    while (!rompu && !boite->arret.load())
    {
        const long n = lireDisponible(fd, morceau.data(), morceau.size(), attente);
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
                recevoir(lireCommande(decoupe.charge.data(), decoupe.charge.size(), *membres),
                         decoupe.charge);
        }
        attente = poster(false);
    }
    if (rompu)
        fautif.store(true);
    ouverte.store(false);
    interrompre(fd);
    if (boite->arret.load())
        return;
    if (!membre.surFilMessages)
    {
        const std::lock_guard<std::mutex> garde(boite->verrou);
        if (boite->cible != nullptr)
            connectionLost();
        return;
    }
    {
        const std::lock_guard<std::mutex> garde(boite->verrou);
        boite->perdue = true;
    }
    poster(true);
}

void Membre::Connexion::recevoir(const Commande& commande, const std::string& charge)
{
    using Sorte = Commande::Sorte;
    const auto id = commande.identifiant();
    if (commande.sorte == Sorte::Regler && !nommeUnParametre(id))
        return;
    if (commande.sorte == Sorte::Autre && !membre.surMessage)
        return;
    if (commande.sorte != Sorte::Regler && commande.sorte != Sorte::Autre)
        return;

    const std::lock_guard<std::mutex> garde(boite->verrou);
    if (!membre.surFilMessages)
    {
        if (boite->cible == nullptr)
            return;
        if (commande.sorte == Sorte::Regler)
            appliquerReglage(id, commande.brut, commande.valeur);
        else
            appliquerAutre(charge.data(), charge.size());
        return;
    }

    if (commande.sorte == Sorte::Autre)
    {
        if (boite->nombreAutres < AUTRES_MAX)
            boite->autres[boite->nombreAutres++].assign(charge);
        return;
    }
    auto& table = boite->reglages;
    auto place = std::find_if(table.begin(), table.end(),
                              [&](const ReglageEnAttente& r) { return r.nom() == id; });
    if (place == table.end())
        place = std::find_if(table.begin(), table.end(),
                             [](const ReglageEnAttente& r) { return !r.enAttente; });
    if (place == table.end())
        return;
    std::copy(id.begin(), id.end(), place->identifiant.begin());
    place->longueur = id.size();
    place->enAttente = true;
    place->brut = commande.brut;
    place->valeur = commande.valeur;
}

int Membre::Connexion::poster(bool sansEcart)
{
    if (!membre.surFilMessages)
        return ATTENTE_LECTURE_MS;
    {
        const std::lock_guard<std::mutex> garde(boite->verrou);
        if (boite->postee || !boite->aFaire())
            return ATTENTE_LECTURE_MS;
        const double reste = boite->finLivraisonMs + ECART_LIVRAISONS_MS - maintenantMs();
        if (!sansEcart && reste > 0.0)
            return std::clamp(static_cast<int>(std::ceil(reste)), 1, ATTENTE_LECTURE_MS);
        boite->postee = true;
    }
    auto b = boite;
    if (!juce::MessageManager::callAsync([b] { Boite::livrer(b); }))
    {
        // No message loop (yet): what waits stays in the table, bounded, for the next try.
        const std::lock_guard<std::mutex> garde(boite->verrou);
        boite->postee = false;
    }
    return ATTENTE_LECTURE_MS;
}

void Membre::Connexion::connectionMade() {}

void Membre::Connexion::connectionLost()
{
    membre.connecte.store(false);
}

void Membre::Connexion::messageReceived(const juce::MemoryBlock& donnees)
{
    const auto* charge = static_cast<const char*>(donnees.getData());
    const auto membres = std::make_unique<Membres>();
    const auto commande = lireCommande(charge, donnees.getSize(), *membres);
    if (commande.sorte == Commande::Sorte::Regler)
    {
        if (nommeUnParametre(commande.identifiant()))
            appliquerReglage(commande.identifiant(), commande.brut, commande.valeur);
    }
    else if (commande.sorte == Commande::Sorte::Autre)
        appliquerAutre(charge, donnees.getSize());
}

void Membre::Connexion::appliquerReglage(std::string_view id, bool brut, float valeur)
{
    const auto nom = juce::String::fromUTF8(id.data(), static_cast<int>(id.size()));
    if (brut)
    {
        if (membre.reglerBrut)
            membre.reglerBrut(nom, valeur);
    }
    else if (membre.reglerNormalise)
    {
        membre.reglerNormalise(nom, valeur);
    }
}

void Membre::Connexion::appliquerAutre(const char* charge, std::size_t taille)
{
    if (membre.surMessage)
        membre.surMessage(versVar(charge, taille));
}

} // namespace tolvren::reseau
