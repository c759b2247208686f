/*
 * Serves the plug-ins' sockets from one thread without blocking. A turn runs attentes, then poll,
 * then traiter with the same entries, which writes, reads, drops marked clients and accepts new
 * ones; surveiller applies the deadlines. Bytes read go through the client's LecteurTrames to
 * recevoir, which updates its Instance and tells ecoute. fermer only marks a client: retirer
 * closes and erases it later, so a reference to a Client stays valid while its frames are handled.
 */
#include "Serveur.h"

#include "network/Prise.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::console
{
namespace
{

// Steady clock: setting the system time cannot stretch or shrink the read budget measured in
// traiter.
double horlogeMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

constexpr int ATTENTE_CONNEXIONS = 16; // listen() backlog

constexpr const char* FERME = "closed";
constexpr const char* TRAME_ROMPUE = "broken frame";
constexpr const char* NE_LIT_PAS = "not reading";
constexpr const char* SANS_BONJOUR = "no greeting";

} // namespace

Serveur::~Serveur()
{
    for (const auto& c : liste)
        ::close(c->prise);
    if (ecouteur >= 0)
        ::close(ecouteur);
}

bool Serveur::ecouter(int premier, int nombre)
{
    for (int port = premier; port < premier + nombre; ++port)
    {
        // A fresh socket for each port tried; failing to create one ends the search, since the
        // cause does not lie with the port.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // On Linux this allows binding a port whose old connections linger in TIME_WAIT; without
        // it a restart could move on to the next port.
        const int oui = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // never another address
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 &&
            ::listen(fd, ATTENTE_CONNEXIONS) == 0)
        {
            ecouteur = fd;
            portEcoute = port;
            return true;
        }
        ::close(fd);
    }
    return false;
}

void Serveur::attentes(std::vector<pollfd>& p) const
{
    p.push_back({ecouteur, POLLIN, 0});
    for (const auto& c : liste)
    {
        // POLLOUT only with bytes queued: an idle socket is nearly always writable, and poll would
        // return at once turn after turn.
        const bool enAttente = c->envoyes < c->aEnvoyer.size();
        p.push_back({c->prise, static_cast<short>(POLLIN | (enAttente ? POLLOUT : 0)), 0});
    }
}

void Serveur::traiter(const pollfd* p, double maintenantMs)
{
    const auto n = liste.size();
    const double debut = horlogeMs();
    // premierLu rotates who goes first: with 3 clients and premierLu 2 the order is 2, 0, 1, and
    // the next turn starts at 0. p[1 + i] matches liste[i] because p[0] is the listening socket
    // and nothing is erased before retirer.
    for (std::size_t k = 0; k < n; ++k)
    {
        const auto i = (premierLu + k) % n;
        auto& c = *liste[i];
        const auto evenements = p[1 + i].revents;
        if ((evenements & POLLOUT) != 0)
            ecrire(c, maintenantMs);
        // Those left over are still readable next turn, and go first then.
        if ((evenements & (POLLIN | POLLHUP | POLLERR)) != 0 && c.raisonFin == nullptr &&
            horlogeMs() - debut < LECTURE_PAR_TOUR_MS)
            lire(c, maintenantMs);
    }
    if (n > 0)
        premierLu = (premierLu + 1) % n;
    // Done once no index into p is needed: removal shifts liste, and newly accepted clients have
    // no entry in p.
    retirer();
    if ((p[0].revents & POLLIN) != 0)
        accepter(maintenantMs);
}

void Serveur::accepter(double maintenantMs)
{
    for (std::size_t k = 0; k < ACCEPTATIONS_PAR_TOUR; ++k)
    {
        const int fd = ::accept4(ecouteur, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (liste.size() >= CLIENTS_MAX)
        {
            ::close(fd);
            // Goes on rather than stopping: a connection left in the backlog would keep the
            // listening socket readable.
            continue;
        }
        const int taille = TAMPON_ENVOI;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &taille, sizeof taille);
        auto c = std::make_unique<Client>();
        c->prise = fd;
        c->numero = prochainNumero++;
        c->connecteMs = maintenantMs;
        liste.push_back(std::move(c));
    }
}

void Serveur::lire(Client& c, double maintenantMs)
{
    const long n = tolvren::reseau::lireDisponible(c.prise, tampon.data(), tampon.size(), 0);
    if (n < 0)
    {
        fermer(c, FERME);
        return;
    }
    // One read may hold several frames or part of one: ajouter says in pris how much it took, and
    // c.lecteur keeps an unfinished frame for the next read, since tampon is shared by the
    // clients. A client marked midway has its remaining bytes ignored.
    std::size_t fait = 0;
    while (fait < static_cast<std::size_t>(n) && c.raisonFin == nullptr)
    {
        std::size_t pris = 0;
        const auto etat =
            c.lecteur.ajouter(tampon.data() + fait, static_cast<std::size_t>(n) - fait, pris);
        fait += pris;
        if (etat == tolvren::reseau::LecteurTrames::Etat::Rompu)
            fermer(c, TRAME_ROMPUE);
        else if (etat == tolvren::reseau::LecteurTrames::Etat::Trame)
            recevoir(c, c.lecteur.charge, maintenantMs);
    }
}

void Serveur::recevoir(Client& c, const std::string& charge, double maintenantMs)
{
    using Sorte = MessageRecu::Sorte;
    auto m = lireMessage(charge.data(), charge.size(), espace);
    auto& i = c.instance;
    if (m.sorte == Sorte::Bonjour)
    {
        const bool nouvellePiste = m.piste != i.piste;
        i.id = std::move(m.id);
        i.plugin = std::move(m.plugin);
        i.version = std::move(m.version);
        i.piste = std::move(m.piste);
        i.logiciel = std::move(m.logiciel);
        i.parametres = std::move(m.parametres);
        if (!c.rejoint)
        {
            c.rejoint = true;
            i.rejointMs = maintenantMs;
            if (ecoute != nullptr)
                ecoute->rejoint(c);
            // rejoint carries the whole instance, so the first greeting is not followed by
            // parametres or piste.
            return;
        }
        // A second "bonjour" on the same link: the same instance, told again.
        if (ecoute != nullptr)
        {
            ecoute->parametres(c);
            if (nouvellePiste)
                ecoute->piste(c);
        }
        return;
    }
    // Until it has said who it is, nothing a client says is shown.
    if (!c.rejoint)
        return;
    switch (m.sorte)
    {
    case Sorte::Parametres:
        i.parametres = std::move(m.parametres);
        if (ecoute != nullptr)
            ecoute->parametres(c);
        break;
    case Sorte::Piste:
        if (m.piste != i.piste)
        {
            i.piste = std::move(m.piste);
            if (ecoute != nullptr)
                ecoute->piste(c);
        }
        break;
    case Sorte::Mesures:
        i.entree = m.entree;
        i.sortie = m.sortie;
        i.saturation = m.saturation;
        i.gainAuto = m.gainAuto;
        i.niveauxMs = maintenantMs;
        if (ecoute != nullptr)
            ecoute->niveaux(c);
        break;
    case Sorte::Invalide:
    case Sorte::Bonjour:
    case Sorte::Autre:
        break; // changes nothing, as on the plug-in's side
    }
}

bool Serveur::envoyer(Client& c, const std::string& trame, double maintenantMs)
{
    if (c.raisonFin != nullptr || trame.empty())
        return false;
    // Sent bytes still at the front of aEnvoyer do not count. With 65,500 waiting, a 40-byte frame
    // would make 65,540, over 65,536, and the client is marked.
    const auto enAttente = c.aEnvoyer.size() - c.envoyes;
    if (enAttente + trame.size() > FILE_ENVOI_MAX)
    {
        fermer(c, NE_LIT_PAS);
        return false;
    }
    if (enAttente == 0)
    {
        c.aEnvoyer.clear();
        c.envoyes = 0;
        // Restarts the stall clock with the new frame; a progresMs left from long ago would let
        // surveiller drop the client at its first partial write.
        c.progresMs = maintenantMs;
    }
    c.aEnvoyer += trame;
    ecrire(c, maintenantMs);
    return c.raisonFin == nullptr;
}

void Serveur::ecrire(Client& c, double maintenantMs)
{
    while (c.envoyes < c.aEnvoyer.size() && c.raisonFin == nullptr)
    {
        const long n = tolvren::reseau::ecrireDisponible(c.prise, c.aEnvoyer.data() + c.envoyes,
                                                         c.aEnvoyer.size() - c.envoyes);
        if (n < 0)
            fermer(c, FERME);
        if (n <= 0)
            return;
        c.envoyes += static_cast<std::size_t>(n);
        c.progresMs = maintenantMs;
    }
    if (c.envoyes == c.aEnvoyer.size())
    {
        c.aEnvoyer.clear();
        c.envoyes = 0;
    }
}

void Serveur::surveiller(double maintenantMs)
{
    for (const auto& c : liste)
    {
        if (!c->rejoint && maintenantMs - c->connecteMs > DELAI_BONJOUR_MS)
            fermer(*c, SANS_BONJOUR);
        if (c->envoyes < c->aEnvoyer.size() && maintenantMs - c->progresMs > DELAI_ECRITURE_MS)
            fermer(*c, NE_LIT_PAS);
    }
    retirer();
}

void Serveur::fermer(Client& c, const char* raison)
{
    // The first reason is kept, as it is the one parti receives.
    if (c.raisonFin == nullptr)
        c.raisonFin = raison;
}

void Serveur::retirer()
{
    for (std::size_t i = 0; i < liste.size();)
    {
        auto& c = *liste[i];
        if (c.raisonFin == nullptr)
        {
            ++i;
            continue;
        }
        ::close(c.prise);
        if (c.rejoint && ecoute != nullptr)
            ecoute->parti(c, c.raisonFin);
        // i stays put: the next client moves into this place. parti comes before, while c still
        // exists.
        liste.erase(liste.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

} // namespace velmora::console
