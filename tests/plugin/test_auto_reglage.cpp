#include "auto/controleur/AutoReglage.h"
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <numbers>

namespace
{

using tolvren::autoreglage::Auto;
using tolvren::autoreglage::Resultat;

// Runs the message loop (timers included) until the condition holds or the time is up.
template <typename F> bool attendre(F condition, int maxMs = 5000)
{
    const auto fin = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(maxMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > fin)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

juce::AudioBuffer<float> bloc(int canaux, int n, float amplitude)
{
    juce::AudioBuffer<float> b(canaux, n);
    for (int c = 0; c < canaux; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample(c, i, amplitude * std::sin(0.03f * static_cast<float>(i + 7 * c)));
    return b;
}

// Feeds `secondes` of blocks of 480 samples at 48 kHz.
void nourrir(Auto& a, double secondes, float amplitude, int canaux = 2)
{
    const auto b = bloc(canaux, 480, amplitude);
    for (int i = 0; i < static_cast<int>(secondes * 100); ++i)
        a.ecouter(b);
}

float valeur(VelmoraProcessor& p, const char* id)
{
    return p.parametres.getRawParameterValue(id)->load();
}

struct ControleurAuto : ::testing::Test
{
    VelmoraProcessor p; // only for its parameter tree
    Auto a;
    int longueurVue = -1, canauxVus = -1;
    double frequenceVue = 0;
    juce::AudioBuffer<float> vu;

    void SetUp() override
    {
        a.preparer(48000.0, 2);
        a.calcul = [this](const juce::AudioBuffer<float>& b, double fs)
        {
            longueurVue = b.getNumSamples();
            canauxVus = b.getNumChannels();
            frequenceVue = fs;
            vu.makeCopyOf(b);
            return Resultat{{{"drive", 70.0f}, {"style", 2.0f}, {"inconnu", 5.0f}, {"mix", 150.0f}},
                            "Auto : Tape, Drive 70 %",
                            ""};
        };
    }
};

TEST(AutoReglage, PasPretAvantLaPreparation)
{
    VelmoraProcessor p;
    Auto a;
    a.cliquer(p.parametres);
    EXPECT_EQ(a.lireEtat(), Auto::Echec);
    EXPECT_EQ(a.lireMessage(), juce::String::fromUTF8(
                                   "Auto : le plugin n'est pas encore prêt : relance la lecture."));
    a.preparer(48000.0, 2); // prepared but no computation installed
    a.cliquer(p.parametres);
    EXPECT_EQ(a.lireEtat(), Auto::Echec);
}

TEST_F(ControleurAuto, SilenceEchoueApresLAttente)
{
    a.attenteMaxSecondes = 0.3;
    a.cliquer(p.parametres);
    EXPECT_EQ(a.lireEtat(), Auto::Ecoute);
    EXPECT_EQ(a.lireMessage(), "");
    nourrir(a, 1.0, 0.0009f); // below -60 dBFS: skipped
    nourrir(a, 1.9, 0.5f);    // sound, but under two seconds
    ASSERT_TRUE(attendre([&] { return a.lireEtat() != Auto::Ecoute; }));
    EXPECT_EQ(a.lireEtat(), Auto::Echec);
    EXPECT_EQ(a.lireMessage(),
              juce::String::fromUTF8("Auto : je n'ai rien entendu : lance la lecture d'un passage "
                                     "où ta piste joue, puis clique sur Auto."));
    EXPECT_EQ(longueurVue, -1);
}

TEST_F(ControleurAuto, TroisSecondesPuisAppliquerEtRemettre)
{
    a.attenteMaxSecondes = 0.5;
    p.parametres.getParameter("drive")->setValueNotifyingHost(0.1f);
    p.parametres.getParameter("ton")->setValueNotifyingHost(0.8f);
    a.cliquer(p.parametres);
    nourrir(a, 3.0, 0.5f, 1); // mono host blocks into a stereo capture
    EXPECT_NEAR(a.lireProgression(), 0.5f, 1e-6f);
    a.cliquer(p.parametres); // during listening: stops
    EXPECT_EQ(a.lireEtat(), Auto::Inactif);
    EXPECT_EQ(a.lireMessage(), juce::String::fromUTF8("Auto arrêté."));

    a.cliquer(p.parametres);
    nourrir(a, 3.0, 0.5f, 1);
    ASSERT_TRUE(attendre([&] { return a.lireEtat() == Auto::Applique; }));
    EXPECT_EQ(longueurVue, 3 * 48000);
    EXPECT_EQ(canauxVus, 2);
    EXPECT_EQ(frequenceVue, 48000.0);
    for (int i = 0; i < longueurVue; ++i)
        ASSERT_EQ(vu.getSample(0, i), vu.getSample(1, i));
    EXPECT_FLOAT_EQ(valeur(p, "drive"), 70.0f);
    EXPECT_FLOAT_EQ(valeur(p, "style"), 2.0f);
    EXPECT_FLOAT_EQ(valeur(p, "mix"), 100.0f);
    EXPECT_FLOAT_EQ(valeur(p, "ton"), 60.0f);
    EXPECT_EQ(a.lireMessage(), "Auto : Tape, Drive 70 %");

    // Restore exactly what the result replaced, and nothing else.
    p.parametres.getParameter("ton")->setValueNotifyingHost(0.3f);
    a.cliquer(p.parametres);
    EXPECT_EQ(a.lireEtat(), Auto::Inactif);
    EXPECT_FLOAT_EQ(valeur(p, "drive"), 10.0f);
    EXPECT_FLOAT_EQ(valeur(p, "style"), 0.0f);
    EXPECT_FLOAT_EQ(valeur(p, "mix"), 100.0f);
    EXPECT_FLOAT_EQ(valeur(p, "ton"), -40.0f);
    EXPECT_EQ(a.lireMessage(), juce::String::fromUTF8("Réglages d'avant l'Auto remis."));
    a.cliquer(p.parametres);
    EXPECT_EQ(a.lireEtat(), Auto::Ecoute);
}

TEST_F(ControleurAuto, ClicPendantLeCalculIgnoreEtDestructionAttendLeTravail)
{
    std::mutex m;
    std::condition_variable cv;
    bool libre = false;
    std::atomic<bool> fini{false};
    a.calcul = [&](const juce::AudioBuffer<float>&, double)
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return libre; });
        fini = true;
        return Resultat{{{"drive", 55.0f}}, "ok", ""};
    };
    a.cliquer(p.parametres);
    nourrir(a, 6.5, 0.5f);
    ASSERT_TRUE(attendre([&] { return a.lireEtat() == Auto::Calcul; }));
    a.cliquer(p.parametres);
    EXPECT_EQ(a.lireEtat(), Auto::Calcul);
    {
        const std::lock_guard<std::mutex> l(m);
        libre = true;
    }
    cv.notify_all();
    ASSERT_TRUE(attendre([&] { return a.lireEtat() == Auto::Applique; }));
    EXPECT_FLOAT_EQ(valeur(p, "drive"), 55.0f);

    // Destroyed while computing: the destructor waits for the worker.
    auto b = std::make_unique<Auto>();
    b->preparer(48000.0, 1);
    b->calcul = [&](const juce::AudioBuffer<float>&, double)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        fini = true;
        return Resultat{};
    };
    fini = false;
    b->demarrer();
    nourrir(*b, 6.5, 0.5f);
    ASSERT_TRUE(attendre([&] { return b->lireEtat() == Auto::Calcul; }));
    b.reset();
    EXPECT_TRUE(fini);
}

TEST_F(ControleurAuto, EchecsDuCalcul)
{
    struct Cas
    {
        std::function<void(Auto&)> panne;
        const char* texte;
    };
    const Cas cas[] = {
        {[](Auto& x)
         {
             x.calcul = [](const juce::AudioBuffer<float>&, double) -> Resultat
             { throw std::runtime_error("x"); };
         },
         "Auto : le calcul a échoué."},
        {[](Auto& x)
         {
             x.calcul = [](const juce::AudioBuffer<float>&, double) {
                 return Resultat{{}, "", "je n'ai pas assez entendu : relance la lecture"};
             };
         },
         "Auto : je n'ai pas assez entendu : relance la lecture."},
        {[](Auto& x)
         {
             x.lancerFil = [](std::function<void()>) -> std::thread {
                 throw std::system_error(
                     std::make_error_code(std::errc::resource_unavailable_try_again));
             };
         },
         "Auto : impossible de lancer le calcul."},
    };
    for (const auto& c : cas)
    {
        Auto x;
        x.preparer(48000.0, 2);
        x.calcul = a.calcul;
        c.panne(x);
        x.cliquer(p.parametres);
        nourrir(x, 6.0, 0.5f);
        ASSERT_TRUE(attendre([&] { return x.lireEtat() == Auto::Echec; }));
        EXPECT_EQ(x.lireMessage(), juce::String::fromUTF8(c.texte));
        EXPECT_FLOAT_EQ(valeur(p, "drive"), 25.0f);
    }
}

TEST(AutoReglage, DeboutEnBoutDansLeProcesseur)
{
    VelmoraProcessor p;
    p.prepareToPlay(48000.0, 512);
    p.autoReglage.attenteMaxSecondes = 0.5;
    p.autoReglage.cliquer(p.parametres);
    juce::AudioBuffer<float> b(2, 512);
    juce::MidiBuffer midi;
    juce::Random alea(5);
    for (int k = 0; k < 3 * 48000 / 512 + 1; ++k)
    {
        for (int i = 0; i < 512; ++i)
        {
            const float t = static_cast<float>(k * 512 + i) / 48000.0f;
            const float v = 0.4f * std::sin(2.0f * std::numbers::pi_v<float> * 110.0f * t) +
                            0.05f * (alea.nextFloat() - 0.5f);
            b.setSample(0, i, v);
            b.setSample(1, i, v);
        }
        p.processBlock(b, midi);
    }
    // The real computation: tens of seconds under ThreadSanitizer on a busy machine.
    ASSERT_TRUE(attendre(
        [&] {
            return p.autoReglage.lireEtat() == Auto::Applique ||
                   p.autoReglage.lireEtat() == Auto::Echec;
        },
        180000));
    EXPECT_EQ(p.autoReglage.lireEtat(), Auto::Applique) << p.autoReglage.lireMessage();
    EXPECT_TRUE(p.autoReglage.lireMessage().isNotEmpty());
    p.autoReglage.cliquer(p.parametres);
    EXPECT_FLOAT_EQ(valeur(p, "drive"), 25.0f);
    EXPECT_FLOAT_EQ(valeur(p, "style"), 0.0f);
}

} // namespace
