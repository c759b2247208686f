#include "PairKestrova.h"
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

#include <future>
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

// Generous: the waits are 2000 ms for the measurement thread, then 3000 ms for the link.
constexpr double DESTRUCTION_MAX_MS = 5000.0;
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
