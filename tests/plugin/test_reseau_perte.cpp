#include "Relie.h"

#include "network/Objet.h"
#include "network/Prise.h"
#include "network/Trame.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

using essai::PairKestrova;
using essai::portDeBase;
using essai::Relie;
using essai::trame;

double driveDansBonjour(const essai::Trame& t)
{
    return static_cast<double>(t.json["parametres"][1]["brut"]);
}

TEST(PerteDuLien, ReconnexionEtNouveauBonjourComplet)
{
    for (const bool brutal : {false, true})
    {
        auto pair = std::make_unique<PairKestrova>(portDeBase());
        VelmoraProcessor p;
        const auto& id = p.reseau.identifiant;
        auto lien = pair->attendreLien(id, 5000);
        ASSERT_TRUE(lien != nullptr);

        juce::AudioProcessor::TrackProperties piste;
        piste.name = "Batterie";
        p.updateTrackProperties(piste);
        p.parametres.getParameter("drive")->setValueNotifyingHost(0.7f);
        ASSERT_TRUE(essai::attendreQue([&] { return !lien->trames("parametres").empty(); }, 2000));

        lien->fermer(brutal);
        pair.reset();
        lien.reset();
        EXPECT_TRUE(essai::attendreQue([&] { return !p.reseau.connecte.load(); }, 3000));

        pair = std::make_unique<PairKestrova>(portDeBase());
        const auto nouveau = pair->attendreLien(id, 5000);
        ASSERT_TRUE(nouveau != nullptr) << "brutal " << brutal;
        const auto bonjour = nouveau->trames().front();
        EXPECT_EQ(bonjour.json["piste"].toString(), "Batterie");
        EXPECT_NEAR(driveDansBonjour(bonjour), 70.0, 1e-4);
        EXPECT_TRUE(essai::attendreQue([&] { return p.reseau.connecte.load(); }, 1000));
    }
}

// A frame with another magic number leaves the stream unreadable: the link counts as lost,
// the plug-in closes it and comes back.
TEST(PerteDuLien, MauvaisNombreMagiqueRelanceLeLien)
{
    Relie r;
    ASSERT_TRUE(r.lien != nullptr);
    r.lien->ecrire(trame(0xDEADBEEFu, 4, "abcd"));
    const auto second = r.pair.attendreLien(r.p.reseau.identifiant, 5000, 1);
    ASSERT_TRUE(second != nullptr);
    EXPECT_TRUE(essai::attendreQue([&] { return r.lien->fermeParLePlugin(); }, 3000));

    second->envoyer(R"({"type": "regler", "parametre": "drive", "brut": 64})");
    EXPECT_TRUE(essai::attendreQue([&] { return r.valeur("drive") == 64.0f; }, 3000));
    EXPECT_TRUE(r.p.reseau.connecte.load());
}

// A frame announcing more than it carries, then the peer leaves: the part that came must not
// act, and the link comes back.
TEST(PerteDuLien, TrameTronqueePuisDepart)
{
    Relie r;
    ASSERT_TRUE(r.lien != nullptr);
    const std::string ordre = R"({"type": "regler", "parametre": "drive", "brut": 7})";
    r.lien->ecrire(trame(essai::MAGIE_KESTROVA, 1000, ordre));
    r.lien->fermer();
    const auto second = r.pair.attendreLien(r.p.reseau.identifiant, 5000, 1);
    ASSERT_TRUE(second != nullptr);
    second->envoyer(R"({"type": "regler", "parametre": "mix", "brut": 42})");
    ASSERT_TRUE(essai::attendreQue([&] { return r.valeur("mix") == 42.0f; }, 3000));
    EXPECT_FLOAT_EQ(r.valeur("drive"), 25.0f);
}

// Counts the broken-pipe signals the process receives while it lives.
struct CompteurSigpipe
{
    CompteurSigpipe()
    {
        nombre.store(0);
        struct sigaction a
        {
        };
        a.sa_handler = [](int) { nombre.fetch_add(1); };
        ::sigemptyset(&a.sa_mask);
        ::sigaction(SIGPIPE, &a, &avant);
    }
    ~CompteurSigpipe() { ::sigaction(SIGPIPE, &avant, nullptr); }
    static inline std::atomic<int> nombre{0};
    struct sigaction avant
    {
    };
};

// Once the peer has reset the connection, writes fail without the broken-pipe signal, which
// would kill a host that does not ignore it: a reset's first send only reports ECONNRESET, the
// second is the one that raises the signal, so the raw write is tried twice. Then a connection
// driven by hand counts itself lost.
TEST(PerteDuLien, EcritureVersUnPairPartiSansSignal)
{
    using tolvren::reseau::ecrireAvant;
    using tolvren::reseau::Membre;
    using tolvren::reseau::objet;
    using tolvren::reseau::trameDe;
    const CompteurSigpipe signaux;

    {
        const int ecouteur = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t taille = sizeof a;
        ASSERT_EQ(::bind(ecouteur, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(ecouteur, 1), 0);
        ASSERT_EQ(::getsockname(ecouteur, reinterpret_cast<sockaddr*>(&a), &taille), 0);
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
        const int serveur = ::accept(ecouteur, nullptr, nullptr);
        const linger brutal{1, 0};
        ::setsockopt(serveur, SOL_SOCKET, SO_LINGER, &brutal, sizeof brutal);
        ::close(serveur);
        ::close(ecouteur);
        essai::laisserTourner(50); // the reset reaches the client
        const std::string octets(64, 'x');
        EXPECT_FALSE(ecrireAvant(client, octets.data(), octets.size(), 1000));
        EXPECT_FALSE(ecrireAvant(client, octets.data(), octets.size(), 1000));
        ::close(client);
    }

    PairKestrova pair(portDeBase());
    Membre m("Velmora", "plugin", "1.0.0", true);
    Membre::Connexion c(m);
    ASSERT_TRUE(c.connecter("127.0.0.1", portDeBase(), 1000));
    ASSERT_TRUE(c.ecrire(trameDe(objet({{"type", "bonjour"}, {"id", m.identifiant}})), 1000));
    const auto lien = pair.attendreLien(m.identifiant, 3000);
    ASSERT_TRUE(lien != nullptr);
    lien->fermer(true);

    bool echec = false;
    for (int i = 0; i < 100 && !echec; ++i)
    {
        echec = !c.ecrire(trameDe(objet({{"type", "piste"}, {"piste", "x"}})), 1000);
        essai::laisserTourner(5);
    }
    EXPECT_TRUE(echec);
    EXPECT_FALSE(c.estOuverte());
    EXPECT_EQ(CompteurSigpipe::nombre.load(), 0);
}

// A listening port whose accept queue is full: connection attempts to it hang until their
// timeout, so a processor created next to it is caught in the middle of connecting.
struct PortEngorge
{
    explicit PortEngorge(int port)
    {
        ecouteur = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int oui = 1;
        ::setsockopt(ecouteur, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
        ::bind(ecouteur, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        ::listen(ecouteur, 0);
        for (int i = 0; i < 4; ++i)
        {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(s, F_SETFL, O_NONBLOCK);
            ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
            clients.push_back(s);
        }
    }
    ~PortEngorge()
    {
        for (int s : clients)
            ::close(s);
        ::close(ecouteur);
    }
    int ecouteur = -1;
    std::vector<int> clients;
};

// Both threads stop well inside their waits (2000 ms, then 3000 ms) whatever the link is
// doing; leaks and races are left to the sanitiser builds.
TEST(PerteDuLien, DestructionAToutMoment)
{
    enum class Etat
    {
        EnConnexion,
        Relie,
        PairMuet
    };
    for (const auto etat : {Etat::EnConnexion, Etat::Relie, Etat::PairMuet})
    {
        std::unique_ptr<PortEngorge> engorge;
        std::unique_ptr<PairKestrova> pair;
        if (etat == Etat::EnConnexion)
            engorge = std::make_unique<PortEngorge>(portDeBase());
        else
            pair = std::make_unique<PairKestrova>(portDeBase(), etat == Etat::Relie
                                                                    ? essai::Conduite::Normale
                                                                    : essai::Conduite::SansLire);

        auto p = std::make_unique<VelmoraProcessor>();
        p->prepareToPlay(48000.0, 256);
        juce::AudioBuffer<float> bloc(2, 256);
        juce::MidiBuffer midi;
        for (int k = 0; k < 256; ++k)
            for (int c = 0; c < 2; ++c)
                bloc.setSample(c, k, k % 2 == 0 ? 0.5f : -0.5f);
        if (etat == Etat::EnConnexion)
            essai::laisserTourner(50);
        else
            ASSERT_TRUE(essai::attendreQue(
                [&]
                {
                    p->processBlock(bloc, midi);
                    return p->reseau.connecte.load();
                },
                5000));
        p->processBlock(bloc, midi);

        const double debut = juce::Time::getMillisecondCounterHiRes();
        p.reset();
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - debut, 2000.0)
            << "a thread outlived its stop request, state " << static_cast<int>(etat);
    }
}

} // namespace
