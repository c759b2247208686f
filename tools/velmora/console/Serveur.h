#pragma once

#include "Instance.h"
#include "Protocole.h"

#include "network/LecteurTrames.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct pollfd;

// The listening side of the link: a socket on 127.0.0.1 and the plug-ins that join it, served
// from one thread by a poll() loop that never waits on any of them. Whatever a client does, it
// costs at most its own link: one frame buffer, a bounded send queue, a bounded share of each
// turn of the loop.
namespace velmora::console
{

// Clients linked at once (instances and programs that have not said "bonjour" yet). A
// connection beyond it is closed as soon as it is accepted.
inline constexpr std::size_t CLIENTS_MAX = 64;
// Bytes read from one client in one turn, so that every client and the view get their turn.
inline constexpr std::size_t LECTURE_MAX = 64 * 1024;
// Time one turn may spend reading and acting on frames before the view gets its refresh.
inline constexpr double LECTURE_PAR_TOUR_MS = 50.0;
// Bytes waiting to go to one client; beyond, the client is not reading and loses its link.
inline constexpr std::size_t FILE_ENVOI_MAX = 64 * 1024;
// The kernel's send buffer per client: "regler" frames are a few dozen bytes.
inline constexpr int TAMPON_ENVOI = 32 * 1024;
// A queued frame that makes no progress for this long drops the link.
inline constexpr double DELAI_ECRITURE_MS = 1000.0;
// Velmora says "bonjour" as soon as it connects; a client that has not within this time is not
// an instance and gives its place back.
inline constexpr double DELAI_BONJOUR_MS = 5000.0;
inline constexpr std::size_t ACCEPTATIONS_PAR_TOUR = 16;

struct Client
{
    int prise = -1;
    long numero = 0; // order of arrival, for a stable selection
    double connecteMs = 0.0;
    bool rejoint = false; // said "bonjour": an instance in the table
    Instance instance;

    tolvren::reseau::LecteurTrames lecteur;
    std::string aEnvoyer;
    std::size_t envoyes = 0;
    double progresMs = 0.0;          // last write progress while aEnvoyer holds bytes
    const char* raisonFin = nullptr; // set when the link is to be closed at the end of the turn

    // The last value asked for a parameter, so that steps taken faster than the plug-in reports
    // back add up.
    struct Demande
    {
        std::string id;
        double valeur = 0.0, ms = 0.0;
    };
    std::vector<Demande> demandes;
};

class Serveur
{
public:
    // What happens to instances; called from the loop's thread, during traiter and surveiller.
    struct Ecoute
    {
        virtual ~Ecoute() = default;
        virtual void rejoint(const Client& c) = 0;
        virtual void parametres(const Client& c) = 0;
        virtual void piste(const Client& c) = 0;
        virtual void niveaux(const Client& c) = 0;
        virtual void parti(const Client& c, std::string_view raison) = 0;
    };

    Serveur() = default;
    ~Serveur();
    Serveur(const Serveur&) = delete;
    Serveur& operator=(const Serveur&) = delete;

    // Listens on 127.0.0.1, on the first port of [premier, premier + nombre) that is free;
    // false when none is.
    bool ecouter(int premier, int nombre);
    int port() const { return portEcoute; }

    // Appends what the loop waits on: the listening socket, then each client in order.
    void attentes(std::vector<pollfd>& p) const;
    // After poll, with the entries attentes appended (same order, nothing changed between):
    // accepts, reads within the turn's budget, writes what is waiting.
    void traiter(const pollfd* p, double maintenantMs);
    // Deadlines: clients that never greet, clients that stop reading.
    void surveiller(double maintenantMs);

    // Queues one frame for the client and writes what it can at once; false when the client
    // is not reading (it loses its link at the end of the turn).
    bool envoyer(Client& c, const std::string& trame, double maintenantMs);

    const std::vector<std::unique_ptr<Client>>& clients() const { return liste; }

    Ecoute* ecoute = nullptr;

private:
    void accepter(double maintenantMs);
    void lire(Client& c, double maintenantMs);
    void ecrire(Client& c, double maintenantMs);
    void recevoir(Client& c, const std::string& charge, double maintenantMs);
    static void fermer(Client& c, const char* raison);
    // Closes the links marked in this turn, telling the view about instances that leave.
    void retirer();

    int ecouteur = -1;
    int portEcoute = 0;
    long prochainNumero = 1;
    std::size_t premierLu = 0; // where the next turn starts reading, so that all get a turn
    std::vector<std::unique_ptr<Client>> liste;
    std::vector<char> tampon = std::vector<char>(LECTURE_MAX);
    EspaceLecture espace;
};

} // namespace velmora::console
