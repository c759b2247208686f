#include "PairKestrova.h"

#include <juce_events/juce_events.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace essai
{
namespace
{

std::uint32_t lireLE(const char* o)
{
    const auto* u = reinterpret_cast<const unsigned char*>(o);
    return std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
           std::uint32_t(u[3]) << 24;
}

void ecrireLE(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

sockaddr_in adresse(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Receive buffer of a peer that never reads: small, so the plug-in's writes stall within a few
// frames instead of after megabytes.
constexpr int TAMPON_PAIR_SANS_LIRE = 4096;
constexpr std::uint32_t LONGUEUR_ENORME = 0x7FFFFFFFu;

int ecouter(int port, int tamponReception = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    const int oui = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    // Accepted sockets inherit it; set before listen so the window is small from the start.
    if (tamponReception > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &tamponReception, sizeof tamponReception);
    const auto a = adresse(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Seven consecutive loopback ports nobody listens on, away from the system's ephemeral range;
// spread by process id. A port free when looked at may still be taken a moment later by a test
// process that picked the same block (two suites running at once make that likely), and its
// stand-in analyser would then drive this process's plug-ins: each block is therefore held
// under a lock file for the life of the process that chose it.
constexpr int PORT_ESSAI_MIN = 20000;
constexpr int BLOCS = 1000;
constexpr int PORTS_PAR_BLOC = 10;
constexpr int PORTS_UTILISES = 7;

bool reserver(int base)
{
    const auto verrou = std::filesystem::temp_directory_path() /
                        ("velmora-essai-ports-" + std::to_string(base) + ".lock");
    const int fd = ::open(verrou.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return true; // no lock to be had here: the port check alone decides
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true; // held until the process ends; the descriptor stays open for that
    ::close(fd);
    return false;
}

int choisirBase()
{
    for (int essai = 0; essai < BLOCS; ++essai)
    {
        const int base =
            PORT_ESSAI_MIN + static_cast<int>((::getpid() + essai) % BLOCS) * PORTS_PAR_BLOC;
        bool libres = true;
        for (int k = 0; k < PORTS_UTILISES && libres; ++k)
        {
            const int fd = ecouter(base + k);
            libres = fd >= 0;
            if (fd >= 0)
                ::close(fd);
        }
        if (libres && reserver(base))
            return base;
    }
    return PORT_ESSAI_MIN;
}

// Runs before main(), hence before any processor reads the variable.
struct Installation
{
    int base;
    Installation() : base(choisirBase())
    {
        ::setenv("TOLVREN_PORT_ESSAI", std::to_string(base).c_str(), 1);
    }
};
const Installation installation;

} // namespace

int portDeBase()
{
    return installation.base;
}

std::string trame(std::uint32_t magie, std::uint32_t longueur, const std::string& charge)
{
    std::string s;
    ecrireLE(s, magie);
    ecrireLE(s, longueur);
    return s + charge;
}

bool attendreQue(const std::function<bool()>& condition, int delaiMs)
{
    const double fin = juce::Time::getMillisecondCounterHiRes() + delaiMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= fin)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

namespace
{

bool inonde(Conduite c)
{
    return c == Conduite::InondationPetitesTrames || c == Conduite::InondationRegler ||
           c == Conduite::InondationMembres || c == Conduite::InondationImbriquee;
}

// What a flooding peer sends over and over: whole frames only.
std::string blocDInondation(Conduite conduite)
{
    constexpr std::size_t TAILLE_GRANDE = 1u << 20;
    std::string bloc;
    switch (conduite)
    {
    case Conduite::InondationPetitesTrames:
        for (int k = 0; k < 8192; ++k)
            bloc += trame("1");
        break;
    case Conduite::InondationRegler:
        for (int k = 0; k < 512; ++k)
            bloc += trame(R"({"type": "regler", "parametre": "drive", "brut": )" +
                          std::to_string(k % 100) + "}");
        break;
    case Conduite::InondationMembres:
    {
        std::string o = R"({"type": "regler", "parametre": "drive", "brut": 3)";
        for (int k = 0; o.size() + 32 < TAILLE_GRANDE; ++k)
            o += ", \"n" + std::to_string(k) + "\": " + std::to_string(k);
        bloc = trame(o + "}");
        break;
    }
    case Conduite::InondationImbriquee:
    {
        constexpr int NIVEAUX = 63;
        const std::string element = R"(, [{"a": [1, 2]}, 3])";
        std::string milieu = "1";
        while (milieu.size() + element.size() + 2 * NIVEAUX <= TAILLE_GRANDE)
            milieu += element;
        bloc = trame(std::string(NIVEAUX, '[') + milieu + std::string(NIVEAUX, ']'));
        break;
    }
    case Conduite::Normale:
    case Conduite::SansLire:
    case Conduite::EnTeteEnorme:
    case Conduite::ChargeSansFin:
        break;
    }
    return bloc;
}

} // namespace

LienKestrova::LienKestrova(int f, Conduite c) : conduite(c), fd(f)
{
    if (conduite != Conduite::SansLire)
        fil = std::thread([this] { lire(); });
    if (conduite == Conduite::EnTeteEnorme)
        ecrire(trame(MAGIE_KESTROVA, LONGUEUR_ENORME, ""));
    if (conduite == Conduite::ChargeSansFin)
        ecrivain = std::thread([this] { inonder(); });
    if (inonde(conduite))
        ecrivain = std::thread([this, b = blocDInondation(conduite)] { inonderDe(b); });
}

// The block again and again, as fast as the plug-in reads, with the test's own frames slipped
// in between two blocks; until the plug-in closes or the test stops.
void LienKestrova::inonderDe(const std::string& bloc)
{
    std::string courant = bloc;
    std::size_t fait = 0;
    while (!arret.load())
    {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const auto n =
            ::send(fd, courant.data() + fait, courant.size() - fait, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return;
        fait += static_cast<std::size_t>(std::max<long>(n, 0));
        if (fait < courant.size())
            continue;
        fait = 0;
        const std::lock_guard<std::mutex> garde(verrou);
        courant = aEcrire.empty() ? bloc : std::exchange(aEcrire, {});
    }
}

// Header, then payload as fast as the plug-in takes it, until it closes or the test stops.
void LienKestrova::inonder()
{
    const std::string enTete = trame(MAGIE_KESTROVA, LONGUEUR_ENORME, "");
    const std::string morceau(65536, '7');
    std::size_t fait = 0;
    const std::string* courant = &enTete;
    while (!arret.load())
    {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const auto n =
            ::send(fd, courant->data() + fait, courant->size() - fait, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return;
        fait += static_cast<std::size_t>(std::max<long>(n, 0));
        if (fait == courant->size())
        {
            courant = &morceau;
            fait = 0;
        }
    }
}

LienKestrova::~LienKestrova()
{
    fermer();
}

void LienKestrova::lire()
{
    char morceau[65536];
    while (!arret.load())
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const auto n = ::recv(fd, morceau, sizeof morceau, 0);
        if (n <= 0)
        {
            finLue.store(true);
            return;
        }
        tampon.append(morceau, static_cast<std::size_t>(n));
        while (tampon.size() >= 8)
        {
            const auto longueur = lireLE(tampon.data() + 4);
            if (tampon.size() < 8 + static_cast<std::size_t>(longueur))
                break;
            Trame t;
            t.magie = lireLE(tampon.data());
            t.longueur = longueur;
            t.charge = tampon.substr(8, longueur);
            t.json = juce::JSON::parse(
                juce::String::fromUTF8(t.charge.data(), static_cast<int>(t.charge.size())));
            t.recueMs = juce::Time::getMillisecondCounterHiRes();
            tampon.erase(0, 8 + static_cast<std::size_t>(longueur));
            const std::lock_guard<std::mutex> garde(verrou);
            recues.push_back(std::move(t));
        }
    }
}

std::vector<Trame> LienKestrova::trames() const
{
    const std::lock_guard<std::mutex> garde(verrou);
    return recues;
}

std::vector<Trame> LienKestrova::trames(const juce::String& type) const
{
    std::vector<Trame> choisies;
    for (auto& t : trames())
        if (t.type() == type)
            choisies.push_back(std::move(t));
    return choisies;
}

juce::String LienKestrova::identifiant() const
{
    const std::lock_guard<std::mutex> garde(verrou);
    if (recues.empty() || recues.front().type() != "bonjour")
        return {};
    return recues.front().json["id"].toString();
}

void LienKestrova::ecrire(const std::string& octets)
{
    if (inonde(conduite))
    {
        const std::lock_guard<std::mutex> garde(verrou);
        aEcrire += octets;
        return;
    }
    std::size_t fait = 0;
    while (fait < octets.size() && fd >= 0)
    {
        const auto n = ::send(fd, octets.data() + fait, octets.size() - fait, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        fait += static_cast<std::size_t>(n);
    }
}

void LienKestrova::envoyer(const std::string& json)
{
    ecrire(trame(json));
}

void LienKestrova::fermer(bool brutal)
{
    arret.store(true);
    if (fil.joinable())
        fil.join();
    if (ecrivain.joinable())
        ecrivain.join();
    if (fd < 0)
        return;
    if (brutal)
    {
        const linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(fd);
    fd = -1;
}

PairKestrova::PairKestrova(int port, Conduite c)
    : conduite(c), ecouteur(ecouter(port, c == Conduite::SansLire ? TAMPON_PAIR_SANS_LIRE : 0))
{
    if (ecouteur >= 0)
        fil = std::thread([this] { accepter(); });
}

PairKestrova::~PairKestrova()
{
    arret.store(true);
    if (fil.joinable())
        fil.join();
    if (ecouteur >= 0)
        ::close(ecouteur);
    const std::lock_guard<std::mutex> garde(verrou);
    tous.clear();
}

void PairKestrova::accepter()
{
    while (!arret.load())
    {
        pollfd p{ecouteur, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept(ecouteur, nullptr, nullptr);
        if (fd < 0)
            continue;
        auto lien = std::make_shared<LienKestrova>(fd, conduite);
        const std::lock_guard<std::mutex> garde(verrou);
        tous.push_back(std::move(lien));
    }
}

std::vector<std::shared_ptr<LienKestrova>> PairKestrova::liens(const juce::String& id) const
{
    const std::lock_guard<std::mutex> garde(verrou);
    std::vector<std::shared_ptr<LienKestrova>> choisis;
    for (const auto& l : tous)
        if (l->identifiant() == id)
            choisis.push_back(l);
    return choisis;
}

std::shared_ptr<LienKestrova> PairKestrova::attendreLien(const juce::String& id, int delaiMs,
                                                         std::size_t rang) const
{
    std::shared_ptr<LienKestrova> trouve;
    attendreQue(
        [&]
        {
            const auto l = liens(id);
            if (l.size() > rang)
                trouve = l[rang];
            return trouve != nullptr;
        },
        delaiMs);
    return trouve;
}

std::size_t PairKestrova::nombreConnexions() const
{
    const std::lock_guard<std::mutex> garde(verrou);
    return tous.size();
}

} // namespace essai
