// The LV2 bundle in a real host: JACK's dummy backend, jalv loading the bundle, and two JACK
// clients of our own that play a signal into it and record what comes out. The recording must
// be the processed signal (an in-process processor renders the reference), delayed by exactly
// the latency that the bundle reports (read back from jalv's JACK port latency).
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

constexpr double FREQUENCE = 48000.0;
constexpr int PERIODE = 512;
const char* const SERVEUR = "velmora-essai";

// A child process stopped by its PID whatever happens to the test.
struct Processus
{
    pid_t pid = -1;
    explicit Processus(std::vector<std::string> args, const char* sortie)
    {
        pid = fork();
        if (pid == 0)
        {
            // jalv reads commands from stdin and quits at end of input: give it a pipe that
            // never ends (its write side stays open in the parent's child-less copy).
            static int tube[2];
            if (pipe(tube) == 0)
                dup2(tube[0], 0);
            if (FILE* f = std::fopen(sortie, "w"))
            {
                dup2(fileno(f), 1);
                dup2(fileno(f), 2);
            }
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Processus()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 50; ++i)
        {
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                return;
            usleep(20000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

bool existe(const char* programme)
{
    return std::system((std::string("command -v ") + programme + " >/dev/null 2>&1").c_str()) == 0;
}

template <typename F> bool attendre(F condition, int maxMs)
{
    for (int t = 0; t < maxMs; t += 20)
    {
        if (condition())
            return true;
        usleep(20000);
    }
    return condition();
}

// Plays `signal` (stereo, interleaved per channel) from the cycle after `go`, then silence.
struct Lecteur
{
    jack_client_t* client = nullptr;
    jack_port_t* sorties[2] = {};
    std::vector<float> signal[2];
    std::atomic<bool> go{false};
    std::atomic<jack_nframes_t> debut{0};
    std::atomic<bool> parti{false};
    size_t position = 0;

    static int traiter(jack_nframes_t n, void* moi)
    {
        auto& l = *static_cast<Lecteur*>(moi);
        for (int c = 0; c < 2; ++c)
        {
            auto* out = static_cast<float*>(jack_port_get_buffer(l.sorties[c], n));
            for (jack_nframes_t i = 0; i < n; ++i)
            {
                const size_t k = l.position + i;
                out[i] = l.parti && k < l.signal[c].size() ? l.signal[c][k] : 0.0f;
            }
        }
        if (l.parti)
            l.position += n;
        else if (l.go)
        {
            // Start on the next cycle, at a known frame time.
            l.debut = jack_last_frame_time(l.client) + n;
            l.parti = true;
        }
        return 0;
    }
};

// Records everything it receives, with the frame time of the first recorded sample.
struct Enregistreur
{
    jack_client_t* client = nullptr;
    jack_port_t* entrees[2] = {};
    std::vector<float> pistes[2];
    std::atomic<size_t> longueur{0};
    std::atomic<jack_nframes_t> debut{0};
    std::atomic<bool> actif{false};

    static int traiter(jack_nframes_t n, void* moi)
    {
        auto& e = *static_cast<Enregistreur*>(moi);
        if (!e.actif)
            return 0;
        size_t l = e.longueur;
        if (l == 0)
            e.debut = jack_last_frame_time(e.client);
        const size_t m = std::min<size_t>(n, e.pistes[0].size() - l);
        for (int c = 0; c < 2; ++c)
        {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(e.entrees[c], n));
            std::copy(in, in + m, e.pistes[c].begin() + static_cast<long>(l));
        }
        e.longueur = l + m;
        return 0;
    }
};

std::vector<float> signalEssai(int c, int n)
{
    // An impulse alone first (it marks the delay), then a tone with noise bursts.
    std::vector<float> s(static_cast<size_t>(n));
    juce::Random alea(11 + c);
    s[0] = 0.5f;
    for (int i = 600; i < n; ++i)
    {
        const double t = i / FREQUENCE;
        const float rafale = (i / 6000) % 2 == 0 ? 0.2f * (alea.nextFloat() - 0.5f) : 0.0f;
        s[static_cast<size_t>(i)] =
            static_cast<float>(
                0.4 * std::sin(2 * juce::MathConstants<double>::pi * (180.0 + 40 * c) * t)) +
            rafale;
    }
    return s;
}

// One session: a fresh JACK server, a fresh jalv, one pass of the signal.
struct Seance
{
    Lecteur lecteur;
    Enregistreur enregistreur;
    int latence = 0;
    std::atomic<int> xruns{0};
};

void jouer(Seance& seance, int n)
{
    auto& lecteur = seance.lecteur;
    auto& enregistreur = seance.enregistreur;
    // The bundle alone in a folder of its own, so jalv finds no other Velmora.
    const auto dossier = juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getNonexistentChildFile("velmora-lv2", "");
    ASSERT_TRUE(juce::File(VELMORA_LV2).copyDirectoryTo(dossier.getChildFile("Velmora.lv2")));
    setenv("LV2_PATH", dossier.getFullPathName().toRawUTF8(), 1);
    setenv("JACK_DEFAULT_SERVER", SERVEUR, 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);

    const auto journal = dossier.getChildFile("jackd.log").getFullPathName().toStdString();
    Processus jackd({"jackd", "--no-realtime", "-n", SERVEUR, "-d", "dummy", "-r", "48000", "-p",
                     std::to_string(PERIODE)},
                    journal.c_str());
    jack_client_t* sonde = nullptr;
    ASSERT_TRUE(attendre(
        [&] { return (sonde = jack_client_open("sonde", JackNoStartServer, nullptr)) != nullptr; },
        10000))
        << dossier.getChildFile("jackd.log").loadFileAsString();

    const auto journalJalv = dossier.getChildFile("jalv.log").getFullPathName().toStdString();
    Processus jalv({"jalv", "-n", "velmora", "https://tolvren.com/plugins/velmora"},
                   journalJalv.c_str());
    ASSERT_TRUE(
        attendre([&] { return jack_port_by_name(sonde, "velmora:audio_out_2") != nullptr; }, 10000))
        << dossier.getChildFile("jalv.log").loadFileAsString();

    for (int c = 0; c < 2; ++c)
    {
        lecteur.signal[c] = signalEssai(c, n);
        enregistreur.pistes[c].assign(static_cast<size_t>(n * 2 + 48000), 0.0f);
    }
    lecteur.client = jack_client_open("lecteur", JackNoStartServer, nullptr);
    enregistreur.client = jack_client_open("enregistreur", JackNoStartServer, nullptr);
    ASSERT_NE(lecteur.client, nullptr);
    ASSERT_NE(enregistreur.client, nullptr);
    for (int c = 0; c < 2; ++c)
    {
        const std::string nom{'s', static_cast<char>('1' + c)};
        lecteur.sorties[c] = jack_port_register(lecteur.client, nom.c_str(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        enregistreur.entrees[c] = jack_port_register(enregistreur.client, nom.c_str(),
                                                     JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    jack_set_xrun_callback(
        sonde,
        [](void* x)
        {
            ++*static_cast<std::atomic<int>*>(x);
            return 0;
        },
        &seance.xruns);
    jack_activate(sonde);
    jack_set_process_callback(lecteur.client, Lecteur::traiter, &lecteur);
    jack_set_process_callback(enregistreur.client, Enregistreur::traiter, &enregistreur);
    ASSERT_EQ(jack_activate(lecteur.client), 0);
    ASSERT_EQ(jack_activate(enregistreur.client), 0);
    for (int c = 1; c <= 2; ++c)
    {
        const auto i = std::to_string(c);
        ASSERT_EQ(jack_connect(sonde, ("lecteur:s" + i).c_str(), ("velmora:audio_in_" + i).c_str()),
                  0);
        ASSERT_EQ(
            jack_connect(sonde, ("velmora:audio_out_" + i).c_str(), ("enregistreur:s" + i).c_str()),
            0);
    }

    // The latency jalv took from the bundle's latency port. jalv publishes it on the ports of
    // the flow it computes (its inputs' capture range, its outputs' playback range), our own
    // ports adding nothing.
    jack_latency_range_t plage{};
    ASSERT_TRUE(attendre(
        [&]
        {
            jack_recompute_total_latencies(sonde);
            jack_port_get_latency_range(jack_port_by_name(sonde, "velmora:audio_in_1"),
                                        JackCaptureLatency, &plage);
            return plage.max > 0;
        },
        5000));
    EXPECT_EQ(plage.min, plage.max);
    const int latence = static_cast<int>(plage.max);
    seance.latence = latence;

    seance.xruns = 0; // those of the start-up do not matter
    enregistreur.actif = true;
    usleep(50000);
    lecteur.go = true;
    const auto fin = static_cast<size_t>(n + latence + 4 * PERIODE);
    ASSERT_TRUE(attendre(
        [&]
        {
            return lecteur.parti && enregistreur.longueur > 0 &&
                   enregistreur.longueur >= fin + (lecteur.debut - enregistreur.debut);
        },
        20000));
    jack_client_close(lecteur.client);
    jack_client_close(enregistreur.client);
    jack_client_close(sonde);
    dossier.deleteRecursively();
}

TEST(HoteReel, JalvSurJackDummy)
{
    if (!existe("jackd") || !existe("jalv"))
        GTEST_SKIP() << "jackd or jalv not installed";

    // The dummy backend keeps time with the wall clock: on a loaded machine a cycle can be
    // missed (an xrun), and the recording then is not one continuous pass. Such a session is
    // played again, up to three times.
    const int n = static_cast<int>(FREQUENCE * 1.5);
    std::unique_ptr<Seance> seance;
    for (int essai = 0; essai < 3; ++essai)
    {
        seance = std::make_unique<Seance>();
        jouer(*seance, n);
        if (HasFatalFailure())
            return;
        if (seance->xruns == 0)
            break;
        std::cout << "jalv session " << essai + 1 << ": " << seance->xruns
                  << " xruns, playing again\n";
    }
    ASSERT_EQ(seance->xruns, 0);
    auto& lecteur = seance->lecteur;
    auto& enregistreur = seance->enregistreur;
    const int latence = seance->latence;

    // The reference: the same signal through an in-process processor at default settings.
    VelmoraProcessor p;
    p.prepareToPlay(FREQUENCE, PERIODE);
    EXPECT_EQ(p.getLatencySamples(), latence);
    juce::AudioBuffer<float> ref(2, n + latence + PERIODE);
    ref.clear();
    for (int c = 0; c < 2; ++c)
        std::copy(lecteur.signal[c].begin(), lecteur.signal[c].end(), ref.getWritePointer(c));
    juce::MidiBuffer midi;
    for (int i = 0; i < ref.getNumSamples(); i += PERIODE)
    {
        juce::AudioBuffer<float> vue(ref.getArrayOfWritePointers(), 2, i,
                                     std::min(PERIODE, ref.getNumSamples() - i));
        p.processBlock(vue, midi);
    }

    const auto decalage = static_cast<size_t>(lecteur.debut - enregistreur.debut);
    auto ecart = [&](int c, int decale)
    {
        double e = 0.0;
        for (int i = 2; i < n; ++i)
            e = std::max(e, static_cast<double>(
                                std::abs(enregistreur.pistes[c][decalage + static_cast<size_t>(i)] -
                                         ref.getSample(c, i + decale))));
        return e;
    };
    double ecartMax = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        // The host's recording is the processed signal sample for sample, and no other shift of
        // it matches.
        ecartMax = std::max(ecartMax, ecart(c, 0));
        EXPECT_GT(ecart(c, -1), 1e-3);
        EXPECT_GT(ecart(c, 1), 1e-3);
        // The opening impulse comes out at the reported latency (linear-phase filters ring
        // symmetrically around it, so the peak marks the delay).
        size_t pic = 0;
        for (size_t j = 0; j < 2 * static_cast<size_t>(latence); ++j)
            if (std::abs(enregistreur.pistes[c][decalage + j]) >
                std::abs(enregistreur.pistes[c][decalage + pic]))
                pic = j;
        EXPECT_EQ(pic, static_cast<size_t>(latence));
    }
    EXPECT_LT(ecartMax, 1e-6) << "largest difference to the in-process render";
    std::cout << "jalv: reported latency " << latence << " samples, largest difference " << ecartMax
              << "\n";
}

} // namespace
