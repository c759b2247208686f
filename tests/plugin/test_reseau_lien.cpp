#include "CompteurAllocations.h"
#include "Relie.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace
{

using essai::LienKestrova;
using essai::PairKestrova;
using essai::portDeBase;
using essai::Relie;

juce::StringArray nomsDesProprietes(const juce::var& o)
{
    juce::StringArray noms;
    if (auto* d = o.getDynamicObject())
        for (const auto& p : d->getProperties())
            noms.add(p.name.toString());
    return noms;
}

void nommerPiste(VelmoraProcessor& p, const juce::String& nom)
{
    juce::AudioProcessor::TrackProperties t;
    t.name = nom;
    p.updateTrackProperties(t);
}

TEST(LienKestrova, BonjourEnPremierAvecLesHuitParametres)
{
    PairKestrova pair(portDeBase());
    VelmoraProcessor a, b;
    const auto la = pair.attendreLien(a.reseau.identifiant, 5000);
    const auto lb = pair.attendreLien(b.reseau.identifiant, 5000);
    ASSERT_TRUE(la != nullptr && lb != nullptr);
    EXPECT_NE(a.reseau.identifiant, b.reseau.identifiant);
    EXPECT_TRUE(essai::attendreQue([&] { return a.reseau.connecte.load(); }, 1000));

    const auto t = la->trames().front();
    EXPECT_EQ(t.magie, essai::MAGIE_KESTROVA);
    EXPECT_EQ(t.charge.find('\n'), std::string::npos);
    const std::string debut =
        R"({"type": "bonjour", "id": ")" + a.reseau.identifiant.toStdString() +
        R"(", "plugin": "Velmora", "role": "plugin", "version": "1.0.0", )"
        R"("piste": "", "logiciel": "Unknown", "parametres": [{"id": "style", )";
    EXPECT_EQ(t.charge.substr(0, debut.size()), debut);
    EXPECT_EQ(nomsDesProprietes(t.json).joinIntoString(","),
              "type,id,plugin,role,version,piste,logiciel,parametres");

    const struct
    {
        const char *id, *nom, *texte;
        double brut;
        int pas;
    } attendus[] = {
        {"style", "Style", "Warm", 0, 6},
        {"drive", "Drive", "25.0 %", 25, 2147483647},
        {"ton", "Tone", "0", 0, 2147483647},
        {"caractere", "Character", "0", 0, 2147483647},
        {"coupeBas", "Low Cut", "Off Hz", 10, 2147483647},
        {"mix", "Mix", "100 %", 100, 2147483647},
        {"sortie", "Output", "0.0 dB", 0, 2147483647},
        {"autoGain", "Auto Gain", "On", 1, 2},
    };
    const auto* liste = t.json["parametres"].getArray();
    ASSERT_NE(liste, nullptr);
    ASSERT_EQ(liste->size(), 8);
    for (int i = 0; i < 8; ++i)
    {
        const auto& e = liste->getReference(i);
        const auto& x = attendus[i];
        EXPECT_EQ(nomsDesProprietes(e).joinIntoString(","), "id,nom,valeur,brut,texte,pas");
        EXPECT_EQ(e["id"].toString(), x.id);
        EXPECT_EQ(e["nom"].toString(), x.nom);
        EXPECT_EQ(e["texte"].toString(), x.texte);
        EXPECT_NEAR(static_cast<double>(e["brut"]), x.brut, 1e-6) << x.id;
        EXPECT_NEAR(static_cast<double>(e["valeur"]), a.parametres.getParameter(x.id)->getValue(),
                    1e-6);
        EXPECT_TRUE(e["pas"].isInt());
        EXPECT_EQ(static_cast<int>(e["pas"]), x.pas);
    }
}

TEST(LienKestrova, UnChangementUnSeulMessageParametres)
{
    Relie r;
    ASSERT_TRUE(r.lien != nullptr);
    // Several polls without a change: nothing.
    essai::laisserTourner(800);
    EXPECT_TRUE(r.lien->trames("parametres").empty());

    r.p.parametres.getParameter("drive")->setValueNotifyingHost(0.6f);
    EXPECT_TRUE(essai::attendreQue([&] { return !r.lien->trames("parametres").empty(); }, 2000));
    essai::laisserTourner(700);
    const auto recus = r.lien->trames("parametres");
    ASSERT_EQ(recus.size(), 1u);
    EXPECT_EQ(nomsDesProprietes(recus[0].json).joinIntoString(","), "type,parametres");
    const auto drive = recus[0].json["parametres"][1];
    EXPECT_EQ(drive["texte"].toString(), "60.0 %");
    EXPECT_NEAR(static_cast<double>(drive["brut"]), 60.0, 1e-4);
}

TEST(LienKestrova, PisteUneFoisParNomEtDansLeBonjourSuivant)
{
    const auto basse = juce::String::fromUTF8("Basse \xc3\xa9lectrique");
    {
        Relie r;
        ASSERT_TRUE(r.lien != nullptr);
        nommerPiste(r.p, basse);
        nommerPiste(r.p, basse);
        nommerPiste(r.p, "");
        nommerPiste(r.p, "Voix");
        EXPECT_TRUE(essai::attendreQue([&] { return r.lien->trames("piste").size() >= 2; }, 2000));
        essai::laisserTourner(300);
        const auto recus = r.lien->trames("piste");
        ASSERT_EQ(recus.size(), 2u);
        EXPECT_EQ(recus[0].json["piste"].toString(), basse);
        EXPECT_EQ(recus[1].json["piste"].toString(), "Voix");
        EXPECT_EQ(nomsDesProprietes(recus[0].json).joinIntoString(","), "type,piste");
    }

    // Named while nobody listens: the name goes out with the next "bonjour".
    VelmoraProcessor p;
    essai::laisserTourner(300); // its first cycle has found nobody
    EXPECT_FALSE(p.reseau.connecte.load());
    nommerPiste(p, basse);
    PairKestrova pair(portDeBase());
    const auto lien = pair.attendreLien(p.reseau.identifiant, 5000);
    ASSERT_TRUE(lien != nullptr);
    EXPECT_EQ(lien->trames().front().json["piste"].toString(), basse);
    essai::laisserTourner(300);
    EXPECT_TRUE(lien->trames("piste").empty());
}

// Track names keep changing on another thread while the peer drops every connection: each new
// connection must still start with "bonjour", and the peer ends up knowing the current name.
TEST(LienKestrova, BonjourToujoursPremierMemeSousLesChangementsDePiste)
{
    PairKestrova pair(portDeBase());
    VelmoraProcessor p;
    struct Nommeur
    {
        VelmoraProcessor& p;
        std::atomic<bool> fin{false};
        std::thread fil{[this]
                        {
                            for (int i = 0; !fin.load(); ++i)
                                nommerPiste(p, i % 2 == 0 ? "Guitare" : "Piano");
                        }};
        ~Nommeur() { arreter(); }
        void arreter()
        {
            fin.store(true);
            if (fil.joinable())
                fil.join();
        }
    } nommeur{p};

    constexpr std::size_t nombre = 10;
    for (std::size_t k = 0; k < nombre; ++k)
    {
        const auto lien = pair.attendreLien(p.reseau.identifiant, 5000, k);
        ASSERT_TRUE(lien != nullptr) << "connection " << k << " did not start with bonjour";
        lien->fermer();
    }
    nommeur.arreter();
    nommerPiste(p, "Cuivres");

    const auto dernier = pair.attendreLien(p.reseau.identifiant, 5000, nombre);
    ASSERT_TRUE(dernier != nullptr);
    EXPECT_EQ(pair.nombreConnexions(), pair.liens(p.reseau.identifiant).size());
    // The last name reaches the peer: in the "bonjour" if the reconnection came after it,
    // otherwise in a "piste" right behind it.
    const auto nomConnu = [&]
    {
        const auto trames = dernier->trames();
        const auto suite = dernier->trames("piste");
        return suite.empty() ? trames.front().json["piste"].toString()
                             : suite.back().json["piste"].toString();
    };
    EXPECT_TRUE(essai::attendreQue([&] { return nomConnu() == "Cuivres"; }, 3000)) << nomConnu();
}

TEST(LienKestrova, LesSixPortsEssayes)
{
    const struct
    {
        int decalage;
        bool atteint;
    } cas[] = {{2, true}, {5, true}, {6, false}};
    for (const auto& c : cas)
    {
        PairKestrova pair(portDeBase() + c.decalage);
        ASSERT_TRUE(pair.ecoute());
        VelmoraProcessor p;
        if (c.atteint)
            EXPECT_TRUE(pair.attendreLien(p.reseau.identifiant, 5000) != nullptr) << c.decalage;
        else
        {
            // The first cycle runs as soon as the processor exists and refused ports fail at once.
            essai::laisserTourner(1000);
            EXPECT_EQ(pair.nombreConnexions(), 0u);
            EXPECT_FALSE(p.reseau.connecte.load());
        }
    }
}

// While every sender is held on the member's lock, the audio thread still runs freely and
// never allocates.
TEST(LienKestrova, LeFilAudioNeTouchePasAuVerrou)
{
    Relie r;
    ASSERT_TRUE(r.lien != nullptr);
    r.p.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> bloc(2, 512);
    juce::MidiBuffer midi;
    juce::Random alea(7);

    std::unique_lock<std::mutex> tenu(r.p.reseau.verrou);
    auto audio = std::async(std::launch::async,
                            [&]
                            {
                                std::size_t allocations = 0;
                                for (int i = 0; i < 200; ++i)
                                {
                                    for (int c = 0; c < 2; ++c)
                                        for (int k = 0; k < 512; ++k)
                                            bloc.setSample(c, k, alea.nextFloat() - 0.5f);
                                    essai::CompteurAllocations compteur;
                                    if (i % 4 == 3)
                                        r.p.processBlockBypassed(bloc, midi);
                                    else
                                        r.p.processBlock(bloc, midi);
                                    allocations += compteur.nombre();
                                }
                                return allocations;
                            });
    const bool fini = audio.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    tenu.unlock();
    EXPECT_TRUE(fini);
    EXPECT_EQ(audio.get(), 0u);
}

} // namespace
