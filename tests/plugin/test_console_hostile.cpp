#include "EnfantConsole.h"
#include "PairKestrova.h"
#include "Processus.h"
#include "SousSanitiseur.h"
#include "network/LecteurTrames.h"
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Any program on the machine may connect to the console's port. The plug-in's stand-in
// analyser, turned into clients, does everything it does to the plug-in: frames announcing 2 GB
// or just over 1 MiB, endless payloads, invalid JSON, floods of small, wide and deep frames, a
// client that never reads, a hundred connections. Each costs at most its own link: the real
// instance keeps reporting, settings still reach it, memory stays bounded, the console runs on.

namespace
{

using essai::Conduite;
using essai::EnfantConsole;
using essai::LienKestrova;

// Each client may hold one frame of at most 1 MiB; a dozen hostile clients stay far below
// this. The sanitisers keep freed memory in quarantine and shadow what is touched.
#ifdef VELMORA_SOUS_SANITISEUR
constexpr double CROISSANCE_MAX_MO = 512.0;
#else
constexpr double CROISSANCE_MAX_MO = 64.0;
#endif
// The instance reports every 300 ms while it hears sound; a console held by a client for
// seconds would leave a gap that long. Sanitised, on a busy machine, the test process's own
// threads (the instance's reports, a hundred connections) were seen to lag by 1.8 s.
#ifdef VELMORA_SOUS_SANITISEUR
constexpr double ECART_NIVEAUX_MAX_MS = 4000.0;
#else
constexpr double ECART_NIVEAUX_MAX_MS = 1500.0;
#endif

void jouer(VelmoraProcessor& p)
{
    constexpr int BLOC = 512;
    juce::AudioBuffer<float> b(2, BLOC);
    juce::MidiBuffer midi;
    for (int i = 0; i < BLOC; ++i)
    {
        const float v = 0.3f * std::sin(0.05f * static_cast<float>(i));
        b.setSample(0, i, v);
        b.setSample(1, i, v);
    }
    p.processBlock(b, midi);
}

std::string bonjour(const std::string& id)
{
    return R"({"type": "bonjour", "id": ")" + id +
           R"(", "plugin": "Velmora", "role": "plugin", "version": "1.0.0", "piste": ")" + id +
           R"(", "logiciel": "", "parametres": [{"id": "drive", "nom": "Drive", "valeur": 0.25, "brut": 25, "texte": "25.0 %", "pas": 2147483647}]})";
}

// True once the console has closed this raw connection (end of stream or reset).
bool fermee(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    char tampon[4096];
    return ::recv(fd, tampon, sizeof tampon, MSG_DONTWAIT) <= 0;
}

struct Hostile
{
    const char* nom;
    Conduite conduite;
    std::string avant; // bytes written as soon as connected (a bonjour, a bad frame)
    bool instance;     // says bonjour: joins the table
    bool coupe;        // the console closes its link
};

TEST(ConsoleHostile, ChaqueClientNeCouteQueSonLien)
{
    EnfantConsole console({"console", "--json", "--for", "120"});
    const int port = console.port();
    ASSERT_GT(port, 0) << console.erreurs();

    auto p = std::make_unique<VelmoraProcessor>();
    p->prepareToPlay(48000.0, 512);
    const auto id = p->reseau.identifiant;
    ASSERT_TRUE(console.attendre([&] { return !console.evenements("joined", id).empty(); }, 10000));
    ASSERT_TRUE(console.attendre(
        [&]
        {
            jouer(*p);
            return console.evenements("levels", id).size() >= 2;
        },
        10000));
    const double memoireAvant = essai::memoireMo(console.pid());
    const double debutAttaque = juce::Time::getMillisecondCounterHiRes();

    const auto trame = [](const std::string& charge) { return essai::trame(charge); };
    const Hostile hostiles[] = {
        {"announces 2 GB", Conduite::EnTeteEnorme, "", false, true},
        {"streams an endless payload", Conduite::ChargeSansFin, "", false, true},
        {"announces 1 MiB + 1", Conduite::Normale,
         essai::trame(essai::MAGIE_KESTROVA, tolvren::reseau::CHARGE_MAX + 1, "{}"), false, true},
        {"another magic number", Conduite::Normale, essai::trame(0x12345678u, 2, "{}"), false,
         true},
        {"sends invalid JSON, never greets", Conduite::Normale,
         trame("{'type': 'bonjour'}") + trame(R"({"type": "bonjour", "id": "x"} {})") +
             trame("\xff\xfe"),
         false, true},
        {"9-byte frames", Conduite::InondationPetitesTrames, trame(bonjour("petites")), true,
         false},
        {"valid regler frames", Conduite::InondationRegler, trame(bonjour("regler")), true, false},
        {"70,000 names per frame", Conduite::InondationMembres, trame(bonjour("membres")), true,
         false},
        {"1 MiB frames nested 63 deep", Conduite::InondationImbriquee, trame(bonjour("imbriquee")),
         true, false},
    };
    std::vector<std::shared_ptr<LienKestrova>> liens;
    for (const auto& h : hostiles)
    {
        const int fd = essai::seConnecter(port);
        ASSERT_GE(fd, 0) << h.nom;
        auto l = std::make_shared<LienKestrova>(fd, h.conduite);
        if (!h.avant.empty())
            l->ecrire(h.avant);
        liens.push_back(std::move(l));
    }
    // Names that would end a JSON line or drive a terminal: still one strict JSON line each.
    const int bizarre = essai::seConnecter(port);
    ASSERT_GE(bizarre, 0);
    LienKestrova nomsBizarres(bizarre, Conduite::Normale);
    nomsBizarres.envoyer(
        R"({"type": "bonjour", "id": "bizarre", "piste": "a\u0007b\u001b[2J\n\"c\u2028", "logiciel": "\u0000x", "parametres": []})");
    // A client that says bonjour and then never reads, with a small receive window.
    const int muet = essai::seConnecter(port, 4096);
    ASSERT_GE(muet, 0);
    LienKestrova sansLire(muet, Conduite::SansLire);
    sansLire.ecrire(trame(bonjour("muet")));
    // A hundred connections at once, more than the console takes, from a thread of their own:
    // past the listening backlog a connection waits, and this thread must go on playing.
    std::vector<int> foule;
    std::thread connexions(
        [&]
        {
            for (int k = 0; k < 100; ++k)
                if (const int fd = essai::seConnecter(port); fd >= 0)
                    foule.push_back(fd);
        });

    ASSERT_TRUE(console.attendre(
        [&]
        {
            jouer(*p);
            for (const char* nom : {"petites", "regler", "membres", "imbriquee", "muet"})
                if (console.evenements("joined", nom).empty())
                    return false;
            return true;
        },
        10000));

    // Settings asked of everyone, again and again: the instance takes them, the client that
    // never reads fills its queue and loses its link.
    for (int k = 0; k < 40; ++k)
    {
        std::string lignes;
        for (int j = 0; j < 50; ++j)
            lignes += R"({"command": "set", "id": "*", "parameter": "drive", "value": )" +
                      std::to_string(30 + (k * 50 + j) % 40) + "}\n";
        console.ecrire(lignes);
        jouer(*p);
        essai::laisserTourner(20);
    }
    console.ecrire(R"({"command": "set", "id": ")" + id.toStdString() +
                   R"(", "parameter": "mix", "value": 37})"
                   "\n");
    EXPECT_TRUE(console.attendre(
        [&]
        {
            jouer(*p);
            return p->parametres.getRawParameterValue("mix")->load() == 37.0f;
        },
        5000));
    EXPECT_TRUE(console.attendre(
        [&]
        {
            jouer(*p);
            const auto l = console.evenements("left", "muet");
            return !l.empty() && l.front()["reason"].toString() == "not reading";
        },
        5000));

    // Six more seconds of attack: those that never greet are let go, the floods go on.
    const double debut = juce::Time::getMillisecondCounterHiRes();
    console.attendre(
        [&]
        {
            jouer(*p);
            return juce::Time::getMillisecondCounterHiRes() - debut > 6000.0;
        },
        10000);

    connexions.join();
    const auto niveaux = console.instants("levels", id);
    ASSERT_GE(niveaux.size(), 2u);
    double ecart = 0.0;
    for (std::size_t k = 1; k < niveaux.size(); ++k)
        if (niveaux[k] > debutAttaque)
            ecart = std::max(ecart, niveaux[k] - niveaux[k - 1]);
    EXPECT_LT(ecart, ECART_NIVEAUX_MAX_MS);
    EXPECT_LT(essai::memoireMo(console.pid()) - memoireAvant, CROISSANCE_MAX_MO);

    for (std::size_t k = 0; k < std::size(hostiles); ++k)
        EXPECT_EQ(liens[k]->fermeParLePlugin(), hostiles[k].coupe) << hostiles[k].nom;
    // Past the bound at once, the others once they have not greeted in time.
    std::vector<bool> coupee(foule.size(), false);
    EXPECT_TRUE(console.attendre(
        [&]
        {
            jouer(*p);
            for (std::size_t k = 0; k < foule.size(); ++k)
                coupee[k] = coupee[k] || fermee(foule[k]);
            return std::count(coupee.begin(), coupee.end(), false) == 0;
        },
        10000));
    for (const char* nom : {"petites", "regler", "membres", "imbriquee", "bizarre"})
        EXPECT_TRUE(console.evenements("left", nom).empty()) << nom;
    ASSERT_EQ(console.evenements("joined", "bizarre").size(), 1u);
    EXPECT_EQ(console.evenements("joined", "bizarre").front()["track"].toString(),
              juce::String::fromUTF8("a\ab\x1b[2J\n\"c\xE2\x80\xA8"));
    EXPECT_TRUE(console.evenements("left", id).empty());

    // Once the crowd is gone, a new instance joins as usual.
    for (const int fd : foule)
        ::close(fd);
    liens.clear();
    auto q = std::make_unique<VelmoraProcessor>();
    EXPECT_TRUE(console.attendre(
        [&] { return !console.evenements("joined", q->reseau.identifiant).empty(); }, 10000));

    EXPECT_EQ(::waitpid(console.pid(), nullptr, WNOHANG), 0) << "the console ended";
    ::kill(console.pid(), SIGTERM);
    EXPECT_EQ(console.attendreFin(5000), 128 + SIGTERM);
    EXPECT_TRUE(console.lignesNonJson().empty());
}

} // namespace
