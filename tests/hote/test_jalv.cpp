// The LV2 bundle in a real host: JACK's dummy backend, jalv loading the bundle with Style set on
// its command line to the value of one of the bundle's scale points (what a host offering the
// list sends), and two JACK clients of our own that play a signal into it and record what comes
// out. For every listed style the recording must be `velmora render --style NAME` of the same
// signal, delayed by exactly the latency the bundle reports (read back from jalv's JACK port
// latency). jalv's console front end never hands control changes to the plug-in (it only does
// so when it runs a UI), so its GTK front end runs, with its generic controls, on a virtual X
// display.
#include "BundleLv2.h"
#include "Wav.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

constexpr int FREQUENCE = 48000;
constexpr int PERIODE = 512;
// A JACK server of this process's own: two test runs on one machine must not share one.
const std::string SERVEUR = "velmora-essai-" + std::to_string(getpid());

// A child process stopped by its PID whatever happens to the test.
struct Processus
{
    pid_t pid = -1;
    explicit Processus(std::vector<std::string> args, const std::string& sortie)
    {
        pid = fork();
        if (pid == 0)
        {
            // jalv reads commands from stdin and quits at end of input: give it a pipe that
            // never ends (its write side stays open in the parent's child-less copy).
            static int tube[2];
            if (pipe(tube) == 0)
                dup2(tube[0], 0);
            if (FILE* f = std::fopen(sortie.c_str(), "w"))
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

std::string contenu(const fs::path& fichier)
{
    std::ifstream f(fichier);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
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

// A private folder, removed at the end.
struct Dossier
{
    fs::path chemin;
    Dossier()
    {
        std::string modele = (fs::temp_directory_path() / "velmora-hote-XXXXXX").string();
        chemin = mkdtemp(modele.data());
    }
    ~Dossier() { fs::remove_all(chemin); }
};

// Plays `signal` from the cycle after `go`, then silence.
struct Lecteur
{
    jack_client_t* client = nullptr;
    jack_port_t* sorties[2] = {};
    const std::vector<float>* signal = nullptr; // two channels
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

void signalEssai(std::vector<float> (&s)[2], int n)
{
    // An impulse alone first, then a tone with noise bursts.
    std::mt19937 alea(11);
    std::uniform_real_distribution<float> bruit(-0.1f, 0.1f);
    for (int c = 0; c < 2; ++c)
    {
        s[c].assign(static_cast<size_t>(n), 0.0f);
        s[c][0] = 0.5f;
        for (int i = 600; i < n; ++i)
        {
            const double t = static_cast<double>(i) / FREQUENCE;
            const float rafale = (i / 6000) % 2 == 0 ? bruit(alea) : 0.0f;
            s[c][static_cast<size_t>(i)] =
                static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * (180.0 + 40 * c) * t)) +
                rafale;
        }
    }
}

// One session: a fresh JACK server, a fresh jalv with its controls set, one pass of the signal.
struct Seance
{
    Lecteur lecteur;
    Enregistreur enregistreur;
    int latence = 0;
    std::atomic<bool> rouesLibres{false}; // JACK runs in freewheel mode
};

void jouer(Seance& seance, const fs::path& lv2, const std::string& ecran,
           const std::vector<float> (&signal)[2], const std::vector<std::string>& reglages)
{
    auto& lecteur = seance.lecteur;
    auto& enregistreur = seance.enregistreur;
    const size_t n = signal[0].size();
    setenv("LV2_PATH", lv2.c_str(), 1);
    setenv("DISPLAY", ecran.c_str(), 1);
    setenv("JACK_DEFAULT_SERVER", SERVEUR.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);

    const Dossier journaux;
    const auto journalJack = journaux.chemin / "jackd.log";
    Processus jackd({"jackd", "--no-realtime", "-n", SERVEUR, "-d", "dummy", "-r",
                     std::to_string(FREQUENCE), "-p", std::to_string(PERIODE)},
                    journalJack);
    jack_client_t* sonde = nullptr;
    ASSERT_TRUE(attendre(
        [&] { return (sonde = jack_client_open("sonde", JackNoStartServer, nullptr)) != nullptr; },
        10000))
        << contenu(journalJack);

    const auto journalJalv = journaux.chemin / "jalv.log";
    std::vector<std::string> commande = {"jalv.gtk3", "--generic-ui", "--jack-name", "velmora"};
    for (const auto& r : reglages)
        commande.insert(commande.end(), {"--control", r});
    commande.push_back(essai::URI_VELMORA);
    Processus jalv(commande, journalJalv);
    ASSERT_TRUE(
        attendre([&] { return jack_port_by_name(sonde, "velmora:audio_out_2") != nullptr; }, 10000))
        << contenu(journalJalv);
    // jalv names a control it does not know, or a value it refuses, on its output.
    EXPECT_EQ(contenu(journalJalv).find("nknown"), std::string::npos) << contenu(journalJalv);

    lecteur.signal = signal;
    for (auto& piste : enregistreur.pistes)
        piste.assign(n * 2 + FREQUENCE, 0.0f);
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
    jack_set_freewheel_callback(
        sonde, [](int debut, void* x) { *static_cast<std::atomic<bool>*>(x) = debut != 0; },
        &seance.rouesLibres);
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
    seance.latence = static_cast<int>(plage.max);

    // The pass runs in JACK's freewheel mode, as a host exports: cycles follow one another as
    // soon as each is done instead of keeping time with the wall clock, so a loaded machine
    // slows the pass down but cannot make a cycle late (an xrun) and break the recording. The
    // plug-in gets the same blocks in the same order from the same jalv; a broken pass would
    // show in the comparison below, which is sample for sample.
    ASSERT_EQ(jack_set_freewheel(sonde, 1), 0);
    ASSERT_TRUE(attendre([&] { return seance.rouesLibres.load(); }, 5000));
    // The recorder runs after the player in each cycle, so it starts recording no later than
    // the cycle in which the player sees `go`, one before the signal.
    enregistreur.actif = true;
    lecteur.go = true;
    const auto fin = n + static_cast<size_t>(seance.latence + 4 * PERIODE);
    const bool fini = attendre(
        [&]
        {
            return lecteur.parti && enregistreur.longueur > 0 &&
                   enregistreur.longueur >= fin + (lecteur.debut - enregistreur.debut);
        },
        60000);
    jack_set_freewheel(sonde, 0);
    ASSERT_TRUE(fini);
    jack_client_close(lecteur.client);
    jack_client_close(enregistreur.client);
    jack_client_close(sonde);
}

double ecartMax(const std::vector<float>& a, const std::vector<float>& b, size_t n)
{
    double e = 0.0;
    for (size_t i = 0; i < n; ++i)
        e = std::max(e, static_cast<double>(std::abs(a[i] - b[i])));
    return e;
}

TEST(HoteReel, JalvChoisitChaqueStyleParSaValeurListee)
{
    if (!existe("jackd") || !existe("jalv.gtk3") || !existe("Xvfb"))
        GTEST_SKIP() << "jackd, jalv or Xvfb not installed";

    const essai::BundleLv2 bundle(VELMORA_LV2);
    const auto styles = bundle.points("style");
    ASSERT_EQ(styles.size(), 6u);
    const auto symbole = bundle.symbole("style");
    // Bit's sample-and-hold runs free from the moment the plug-in starts, so what it makes of
    // the signal depends on how long the host ran before; at Character -100 it only reduces
    // the bit depth, which is the same whatever came before. Every session plays there.
    const auto caractere = bundle.symbole("caractere") + "=-100";

    // The bundle alone in a folder of its own, so jalv finds no other Velmora.
    const Dossier travail;
    const auto lv2 = travail.chemin / "lv2";
    fs::create_directories(lv2);
    fs::copy(VELMORA_LV2, lv2 / "Velmora.lv2", fs::copy_options::recursive);

    // One virtual display for every session; Xvfb picks a free number and writes it out.
    const auto journalX = travail.chemin / "xvfb.log";
    Processus xvfb({"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"},
                   journalX);
    std::string ecran;
    ASSERT_TRUE(attendre(
        [&]
        {
            std::istringstream(contenu(journalX)) >> ecran;
            return !ecran.empty();
        },
        10000))
        << contenu(journalX);
    ecran = ":" + ecran;

    const int n = FREQUENCE * 3 / 2;
    std::vector<float> signal[2];
    signalEssai(signal, n);
    const auto entree = travail.chemin / "signal.wav";
    essai::ecrireWav(entree, signal, FREQUENCE);

    std::vector<float> warm[2];
    for (const auto& style : styles)
    {
        SCOPED_TRACE(style.texte);
        // The reference: the command-line tool's render, lined up with its input.
        const auto rendu = travail.chemin / (style.texte + ".wav");
        const auto commande = std::string(VELMORA_CLI) + " render '" + entree.string() + "' '" +
                              rendu.string() + "' --float --character -100 --style " + style.texte;
        ASSERT_EQ(std::system(commande.c_str()), 0) << commande;
        std::vector<float> reference[2];
        ASSERT_TRUE(essai::lireWav(rendu, reference));
        ASSERT_EQ(reference[0].size(), static_cast<size_t>(n));
        if (style.valeur == 0)
            std::copy(std::begin(reference), std::end(reference), std::begin(warm));
        else if (!warm[0].empty())
            EXPECT_GT(ecartMax(reference[0], warm[0], n), 1e-2) << "renders like Warm";

        auto seance = std::make_unique<Seance>();
        jouer(*seance, lv2, ecran, signal,
              {symbole + "=" + std::to_string(style.valeur), caractere});
        if (HasFatalFailure())
            return;

        // The recording is the render sample for sample once delayed by the reported latency,
        // and no other shift of it matches.
        const auto decalage =
            static_cast<size_t>(seance->lecteur.debut - seance->enregistreur.debut);
        double ecart = 0.0;
        for (int c = 0; c < 2; ++c)
        {
            const auto& piste = seance->enregistreur.pistes[c];
            auto decale = [&](int d)
            {
                const auto debut =
                    piste.begin() + static_cast<long>(decalage) + seance->latence + d;
                return ecartMax(std::vector<float>(debut, debut + n), reference[c], n);
            };
            ecart = std::max(ecart, decale(0));
            EXPECT_GT(decale(-1), 1e-3);
            EXPECT_GT(decale(1), 1e-3);
        }
        EXPECT_LT(ecart, 1e-6) << "largest difference to the command-line render";
        std::cout << "jalv, Style " << style.texte << " (" << symbole << "=" << style.valeur
                  << "): reported latency " << seance->latence << " samples, largest difference "
                  << ecart << "\n";
    }
}

} // namespace
