#include "PairKestrova.h"
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <unistd.h>

// Peers that misbehave on the link: whatever they do, the host keeps its memory, its threads
// and its Auto button, and the link comes back once a normal peer listens again.

namespace
{

using essai::Conduite;
using essai::PairKestrova;
using essai::portDeBase;

using Auto = tolvren::autoreglage::Auto;

double residentMo()
{
    long pages = 0, residentes = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &residentes) != 2)
            residentes = 0;
        std::fclose(f);
    }
    return static_cast<double>(residentes) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// Runs f on another thread; false if it has not returned after delaiMs. The call under test
// must never wait on the network, so a generous bound only catches a call that hangs.
template <typename F> bool revientAvant(F f, int delaiMs)
{
    auto fin = std::async(std::launch::async, f);
    const bool revenu =
        fin.wait_for(std::chrono::milliseconds(delaiMs)) == std::future_status::ready;
    if (revenu)
        fin.get();
    return revenu;
}

void jouer(VelmoraProcessor& p, double secondes)
{
    juce::AudioBuffer<float> b(2, 512);
    juce::MidiBuffer midi;
    juce::Random alea(11);
    for (int k = 0; k < static_cast<int>(secondes * 48000.0 / 512.0) + 1; ++k)
    {
        for (int i = 0; i < 512; ++i)
        {
            const float v = 0.3f * std::sin(0.0144f * static_cast<float>(k * 512 + i)) +
                            0.05f * (alea.nextFloat() - 0.5f);
            b.setSample(0, i, v);
            b.setSample(1, i, v);
        }
        p.processBlock(b, midi);
    }
}

// The processor waits up to 2000 ms for its measurement thread, then up to 3000 ms for the
// link's, which the framework then stops by force: a destruction that took longer than this
// had a thread that did not stop by itself within its wait.
constexpr double DESTRUCTION_MAX_MS = 2000.0;
// The old reader allocated the 2 GB a header announced. AddressSanitizer keeps freed blocks
// in quarantine (256 MB by default), so the long track names count there too.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_QUARANTAINE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_QUARANTAINE 1
#endif
#endif
#ifdef VELMORA_QUARANTAINE
constexpr double CROISSANCE_MAX_MO = 512.0;
#else
constexpr double CROISSANCE_MAX_MO = 64.0;
#endif

TEST(PairHostile, NiMemoireNiAttenteNiBlocage)
{
    struct Cas
    {
        Conduite conduite;
        const char* nom;
        bool avecAuto;
    };
    const Cas cas[] = {
        {Conduite::SansLire, "never reads", true},
        {Conduite::EnTeteEnorme, "announces 2 GB", false},
        {Conduite::ChargeSansFin, "streams an endless payload", false},
    };

    for (const auto& c : cas)
    {
        SCOPED_TRACE(c.nom);
        const double avant = residentMo();
        auto pair = std::make_unique<PairKestrova>(portDeBase(), c.conduite);
        auto p = std::make_unique<VelmoraProcessor>();
        auto q = std::make_unique<VelmoraProcessor>(); // stays idle, to see the link come back
        p->prepareToPlay(48000.0, 512);
        ASSERT_TRUE(essai::attendreQue([&] { return pair->nombreConnexions() >= 2; }, 5000));

        // The host renames the track again and again with long names, so that a peer that
        // does not read soon has every buffer full.
        for (int i = 0; i < 100; ++i)
        {
            juce::AudioProcessor::TrackProperties piste;
            piste.name = juce::String::repeatedString("Batterie ", 10000) + juce::String(i);
            ASSERT_TRUE(revientAvant([&] { p->updateTrackProperties(piste); }, 5000)) << i;
            essai::laisserTourner(2);
        }
        // The link was dropped and taken up again: more connections than the two instances.
        EXPECT_TRUE(essai::attendreQue([&] { return pair->nombreConnexions() >= 3; }, 15000));
        EXPECT_LT(residentMo() - avant, CROISSANCE_MAX_MO);

        if (c.avecAuto)
        {
            p->autoReglage.attenteMaxSecondes = 0.5;
            p->autoReglage.cliquer(p->parametres);
            jouer(*p, 2.5);
            EXPECT_TRUE(essai::attendreQue(
                [&] {
                    return p->autoReglage.lireEtat() != Auto::Ecoute &&
                           p->autoReglage.lireEtat() != Auto::Calcul;
                },
                180000));
            EXPECT_EQ(p->autoReglage.lireEtat(), Auto::Applique) << p->autoReglage.lireMessage();
        }

        const double debut = juce::Time::getMillisecondCounterHiRes();
        p.reset();
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - debut, DESTRUCTION_MAX_MS);

        pair.reset(); // frees the port first
        pair = std::make_unique<PairKestrova>(portDeBase());
        EXPECT_TRUE(pair->attendreLien(q->reseau.identifiant, 10000) != nullptr);
        EXPECT_TRUE(essai::attendreQue([&] { return q->reseau.connecte.load(); }, 3000));
    }
}

// Posts a probe to the message thread every few milliseconds from a thread of its own, and
// keeps the longest time one waited there before it ran.
class Sondes
{
public:
    Sondes()
        : fil(
              [this]
              {
                  while (!arret.load())
                  {
                      const double poste = juce::Time::getMillisecondCounterHiRes();
                      auto e = etat;
                      ++e->postees;
                      juce::MessageManager::callAsync(
                          [e, poste]
                          {
                              const double attente =
                                  juce::Time::getMillisecondCounterHiRes() - poste;
                              e->pire = std::max(e->pire.load(), attente);
                              ++e->recues;
                          });
                      std::this_thread::sleep_for(std::chrono::milliseconds(PERIODE_MS));
                  }
              })
    {
    }
    // Stops posting and lets the last probes run.
    void arreter()
    {
        arret.store(true);
        fil.join();
        essai::attendreQue([this] { return etat->recues.load() == etat->postees.load(); }, 5000);
    }
    double pire() const { return etat->pire.load(); }
    int recues() const { return etat->recues.load(); }
    int postees() const { return etat->postees.load(); }

private:
    static constexpr int PERIODE_MS = 20;
    struct Etat
    {
        std::atomic<double> pire{0.0};
        std::atomic<int> postees{0}, recues{0};
    };
    std::shared_ptr<Etat> etat = std::make_shared<Etat>();
    std::atomic<bool> arret{false};
    std::thread fil;
};

// Generous for a loaded machine or a sanitiser build; a flood that reaches the message thread
// holds it for seconds.
constexpr double ATTENTE_SONDE_MAX_MS = 500.0;

// Peers that send as fast as the plug-in reads: the message thread keeps running everything
// else, memory stays flat, a change sent in the middle is applied, and the instance closes
// within its waits.
TEST(PairHostile, InondationsSansPrendreLeFilDesMessages)
{
    const struct
    {
        Conduite conduite;
        const char* nom;
    } cas[] = {
        {Conduite::InondationPetitesTrames, "9-byte frames"},
        {Conduite::InondationRegler, "valid regler frames"},
        {Conduite::InondationMembres, "70,000 names per frame"},
        {Conduite::InondationImbriquee, "1 MiB frames nested 63 deep"},
    };
    for (const auto& c : cas)
    {
        SCOPED_TRACE(c.nom);
        const double avant = residentMo();
        auto pair = std::make_unique<PairKestrova>(portDeBase(), c.conduite);
        auto p = std::make_unique<VelmoraProcessor>();
        const auto lien = pair->attendreLien(p->reseau.identifiant, 5000);
        ASSERT_TRUE(lien != nullptr);

        Sondes sondes;
        essai::laisserTourner(1000);
        lien->envoyer(R"({"type": "regler", "parametre": "mix", "brut": 37})");
        EXPECT_TRUE(essai::attendreQue(
            [&] { return p->parametres.getRawParameterValue("mix")->load() == 37.0f; }, 2000));
        essai::laisserTourner(500);
        sondes.arreter();
        EXPECT_EQ(sondes.recues(), sondes.postees());
        EXPECT_LT(sondes.pire(), ATTENTE_SONDE_MAX_MS);
        EXPECT_LT(residentMo() - avant, CROISSANCE_MAX_MO);
        EXPECT_TRUE(p->reseau.connecte.load());

        const double debut = juce::Time::getMillisecondCounterHiRes();
        p.reset();
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - debut, DESTRUCTION_MAX_MS);
    }
}

// An offline instance never joins the link.
TEST(PairHostile, SansLienAucuneConnexion)
{
    PairKestrova pair(portDeBase());
    VelmoraProcessor p(VelmoraProcessor::Lien::Aucun);
    essai::laisserTourner(1000);
    EXPECT_EQ(pair.nombreConnexions(), 0u);
    EXPECT_FALSE(p.reseau.connecte.load());
}

} // namespace
