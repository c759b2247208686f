#include "CompteurAllocations.h"
#include "PairKestrova.h"
#include "processor/Parametres.h"
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

// Everything at once, as a busy session in a host: the audio thread processes random blocks
// with automation, the message thread runs the editor, the state calls, the track name, the
// Auto button and the analyser's "regler" messages, and the processor's own threads run
// beside them. Built to run under the thread and address sanitisers too.
//
// VELMORA_STRESS_SECONDS sets the length (default 20 s).

namespace
{

double dureeSecondes()
{
    const char* e = std::getenv("VELMORA_STRESS_SECONDS");
    const double d = e != nullptr ? std::atof(e) : 0.0;
    return d > 0.0 ? d : 20.0;
}

double maintenantMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// The host's audio thread: blocks of 1 to 8192 samples of finite (sometimes very hot, sometimes
// silent) input, parameter automation between blocks with a style switch every few blocks, the
// host's bypass now and then. Counts allocations inside the processing calls only: the
// automation calls belong to the host.
class FilAudio
{
public:
    FilAudio(VelmoraProcessor& processeur, int nombreCanaux, unsigned graine)
        : p(processeur), canaux(nombreCanaux), alea(graine), fil([this] { boucle(); })
    {
    }
    ~FilAudio() { arreter(); }

    void arreter()
    {
        arret = true;
        if (fil.joinable())
            fil.join();
    }

    std::atomic<long> blocs{0}, echantillonsNonFinis{0}, allocations{0};

private:
    void remplir(int n)
    {
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        const int genre = static_cast<int>(alea() % 10);
        const float amplitude = genre == 0   ? 1000.0f
                                : genre == 1 ? 8.0f
                                : genre == 2 ? 1e-4f
                                             : 0.5f;
        for (int c = 0; c < canaux; ++c)
        {
            float* x = memoire.getWritePointer(c);
            if (genre == 3)
                std::fill(x, x + n, 0.0f);
            else if (genre == 4)
                for (int i = 0; i < n; ++i)
                    x[i] = 0.7f * std::sin(0.031f * static_cast<float>(phase + i) *
                                           static_cast<float>(1 + c));
            else
                for (int i = 0; i < n; ++i)
                    x[i] = amplitude * u(alea);
        }
        phase += n;
    }

    void automatiser()
    {
        auto& liste = p.getParameters();
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        if (blocs >= prochainStyle)
        {
            liste[0]->setValueNotifyingHost(u(alea));
            prochainStyle = blocs + 2 + static_cast<long>(alea() % 6);
        }
        const int combien = static_cast<int>(alea() % 4);
        for (int k = 0; k < combien; ++k)
            liste[static_cast<int>(alea() % static_cast<unsigned>(liste.size()))]
                ->setValueNotifyingHost(u(alea));
    }

    void boucle()
    {
        juce::MidiBuffer midi;
        // Block sizes spread evenly on a log scale, so small and large blocks both come often.
        std::uniform_real_distribution<double> logTaille(0.0, std::log(8192.0));
        while (!arret)
        {
            const int n = std::clamp(static_cast<int>(std::exp(logTaille(alea))), 1, 8192);
            remplir(n);
            automatiser();
            juce::AudioBuffer<float> vue(memoire.getArrayOfWritePointers(), canaux, n);
            {
                essai::CompteurAllocations compteur;
                if (alea() % 40 == 0)
                    p.processBlockBypassed(vue, midi);
                else
                    p.processBlock(vue, midi);
                allocations += static_cast<long>(compteur.nombre());
            }
            for (int c = 0; c < canaux; ++c)
                for (int i = 0; i < n; ++i)
                    if (!std::isfinite(vue.getSample(c, i)))
                        ++echantillonsNonFinis;
            ++blocs;
        }
    }

    VelmoraProcessor& p;
    const int canaux;
    std::mt19937 alea;
    juce::AudioBuffer<float> memoire{2, 8192};
    long phase = 0, prochainStyle = 0;
    std::atomic<bool> arret{false};
    std::thread fil;
};

// Collects the framework's log, where a thread that outlives its stop wait is reported
// ("killing thread by force").
struct Journal : juce::Logger
{
    void logMessage(const juce::String& m) override
    {
        const std::lock_guard<std::mutex> garde(verrou);
        lignes.add(m);
    }
    std::mutex verrou;
    juce::StringArray lignes;
};

// The Auto button, clicked by its own dispatch table: start when idle or failed, restore once
// applied, never during a computation; now and then a listening is stopped halfway. Counts the
// states it finds the controller in, for the summary.
struct BoutonAuto
{
    void cliquer(VelmoraProcessor& p, std::mt19937& alea)
    {
        using tolvren::autoreglage::Auto;
        auto& a = p.autoReglage;
        const auto etat = a.lireEtat();
        if (etat != dernier)
        {
            ++vus[etat];
            if (etat == Auto::Echec)
                dernierEchec = a.lireMessage();
        }
        dernier = etat;
        a.lier(p.parametres);
        switch (etat)
        {
        case Auto::Inactif:
        case Auto::Echec:
            a.demarrer();
            break;
        case Auto::Ecoute:
            if (alea() % 50 == 0)
                a.arreter();
            break;
        case Auto::Calcul:
            break;
        case Auto::Applique:
            a.remettre();
            break;
        }
    }

    int dernier = -1;
    std::array<int, 5> vus{};
    juce::String dernierEchec;
};

// The analyser: on each new link, a burst of "regler" (in and out of range, unknown names,
// broken JSON), then it hangs up; the plug-in reconnects on its own cycle.
class Analyseur
{
public:
    Analyseur() : pair(essai::portDeBase()) {}

    void tourner(const VelmoraProcessor& p, std::mt19937& alea)
    {
        const auto liens = pair.liens(p.reseau.identifiant);
        if (liens.size() > servis)
        {
            auto lien = liens[servis++];
            for (int k = 0; k < 20; ++k)
                lien->envoyer(regler(alea));
            lien->envoyer("{\"type\": \"regler\", \"parametre\": ");
            lien->fermer(servis % 2 == 0);
        }
    }

    std::size_t nombreLiens() const { return servis; }

private:
    static std::string regler(std::mt19937& alea)
    {
        const char* id = alea() % 10 == 0 ? "inconnu" : velmora::IDS_PARAMETRES[alea() % 8];
        std::uniform_real_distribution<double> u(-3000.0, 3000.0), v(-0.5, 1.5);
        const bool brut = alea() % 2 == 0;
        return std::string("{\"type\": \"regler\", \"parametre\": \"") + id + "\", " +
               (brut ? "\"brut\": " + std::to_string(u(alea))
                     : "\"valeur\": " + std::to_string(v(alea))) +
               "}";
    }

    essai::PairKestrova pair;
    std::size_t servis = 0;
};

TEST(Stress, ToutEnMemeTemps)
{
    const struct
    {
        double frequence;
        int canaux;
    } tours[] = {{48000.0, 2},  {44100.0, 1}, {96000.0, 2},
                 {192000.0, 2}, {22050.0, 2}, {88200.0, 1}};
    const double msParTour = 1000.0 * dureeSecondes() / static_cast<double>(std::size(tours));
    auto* mm = juce::MessageManager::getInstance();
    std::mt19937 alea(20240611);

    Analyseur analyseur; // listening before the processor exists: it links at once
    auto p = std::make_unique<VelmoraProcessor>();
    // Listening gives up after this wait; slow (sanitised) builds need longer rounds to hear
    // enough for a computation.
    p->autoReglage.attenteMaxSecondes = std::max(3.0, 0.6 * msParTour / 1000.0);
    std::unique_ptr<juce::AudioProcessorEditor> editeur(p->createEditorIfNeeded());

    long blocs = 0, nonFinis = 0, allocations = 0;
    BoutonAuto bouton;
    int chargements = 0;
    for (const auto& tour : tours)
    {
        SCOPED_TRACE(std::to_string(tour.frequence) + " Hz, " + std::to_string(tour.canaux) +
                     " ch");
        // As hosts do: layout and preparation only while the audio thread is stopped.
        const auto jeu =
            tour.canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout agencement;
        agencement.inputBuses.add(jeu);
        agencement.outputBuses.add(jeu);
        ASSERT_TRUE(p->setBusesLayout(agencement));
        p->setRateAndBufferSizeDetails(tour.frequence, 8192);
        p->prepareToPlay(tour.frequence, 8192);

        FilAudio audio(*p, tour.canaux, static_cast<unsigned>(alea()));
        juce::MemoryBlock etat;
        const double fin = maintenantMs() + msParTour;
        for (int tick = 0; maintenantMs() < fin; ++tick)
        {
            mm->runDispatchLoopUntil(10);
            if (tick % 20 == 0)
                bouton.cliquer(*p, alea);
            if (tick % 7 == 0)
            {
                // The host saves the project, or recalls the last save, while playing.
                if (etat.isEmpty() || alea() % 2 == 0)
                    p->getStateInformation(etat);
                else
                {
                    p->setStateInformation(etat.getData(), static_cast<int>(etat.getSize()));
                    ++chargements;
                }
            }
            if (tick % 13 == 0)
            {
                juce::AudioProcessor::TrackProperties piste;
                piste.name = juce::String("Piste ") + juce::String(static_cast<int>(alea() % 4));
                p->updateTrackProperties(piste);
            }
            analyseur.tourner(*p, alea);
        }
        audio.arreter();
        blocs += audio.blocs;
        nonFinis += audio.echantillonsNonFinis;
        allocations += audio.allocations;

        for (size_t i = 0; i < velmora::IDS_PARAMETRES.size(); ++i)
        {
            const auto& plage =
                p->parametres.getParameter(velmora::IDS_PARAMETRES[i])->getNormalisableRange();
            const float v = p->valeurs[i]->load();
            EXPECT_TRUE(v >= plage.start && v <= plage.end)
                << velmora::IDS_PARAMETRES[i] << " " << v;
        }
    }

    EXPECT_EQ(nonFinis, 0);
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(chargements, 0);
    EXPECT_GT(analyseur.nombreLiens(), 0u);
    std::cout << "[ stress   ] " << blocs << " blocks, " << chargements << " state loads, "
              << "Auto: " << bouton.vus[1] << " listenings, " << bouton.vus[2] << " computations, "
              << bouton.vus[3] << " applied, " << bouton.vus[4] << " failed"
              << (bouton.dernierEchec.isEmpty() ? "" : " (last: " + bouton.dernierEchec + ")")
              << ", " << analyseur.nombreLiens() << " analyser links"
              << "\n";

    // Teardown as in a host: the editor first, then the instance, whose threads must all stop
    // within their waits (a running Auto computation is waited for).
    editeur.reset();
    Journal journal;
    juce::Logger::setCurrentLogger(&journal);
    p.reset();
    juce::Logger::setCurrentLogger(nullptr);
    EXPECT_FALSE(journal.lignes.joinIntoString("\n").contains("killing thread"))
        << journal.lignes.joinIntoString("\n");
}

} // namespace
