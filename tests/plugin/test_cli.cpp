#include "Fichiers.h"
#include "PairKestrova.h"
#include "Tampons.h"
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>
#include <numbers>

namespace
{

using essai::executer;

// A stereo 24-bit test passage: two sines and a little noise, fixed seed.
juce::AudioBuffer<float> passage(int canaux, int longueur, double frequence)
{
    juce::AudioBuffer<float> b(canaux, longueur);
    juce::Random alea(42);
    for (int i = 0; i < longueur; ++i)
        for (int c = 0; c < canaux; ++c)
        {
            const double t = i / frequence;
            const float v =
                static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * (220.0 + 110 * c) * t) +
                                   0.05 * (alea.nextFloat() - 0.5f));
            // Exactly representable at 24 bits, so the file holds what the test compares.
            b.setSample(c, i, std::round(v * 8388608.0f) / 8388608.0f);
        }
    return b;
}

// Mix 0 gives back IN's own samples, lined up, in the 24-bit OUT: from 24, 16 and 8-bit files
// (the smaller depths' samples shifted up, exactly), loud ones included: more than a quarter of
// the samples at or above half scale, and full scale, positive and negative.
TEST(Cli, MixZeroRendLEntreeExactementAlignee)
{
    essai::Dossier d;
    for (int bits : {24, 16, 8})
        for (int canaux : {1, 2})
            for (double frequence : {44100.0, 96000.0})
            {
                auto plein = passage(canaux, 20000, frequence);
                plein.applyGain(2.2f);
                for (int c = 0; c < canaux; ++c)
                    for (int i = 0; i < 4; ++i)
                        plein.setSample(c, 100 + i, i % 2 ? -1.0f : 1.0f);
                essai::ecrireWav(d / "in.wav", plein, frequence, bits);
                const auto entree = essai::lireAudio(d / "in.wav");
                for (const char* bloc : {"7", "512", "4096"})
                {
                    if (bits != 24 && bloc[0] != '5')
                        continue; // the cuts are the 24-bit rows' business
                    SCOPED_TRACE(juce::String(bits) + " bits " + juce::String(canaux) + " ch " +
                                 juce::String(frequence) + " Hz block " + bloc);
                    const auto r = executer({"render", (d / "in.wav").getFullPathName(),
                                             (d / "out.wav").getFullPathName(), "--mix", "0",
                                             "--block", bloc});
                    ASSERT_EQ(r.code, 0) << r.sortie;
                    double f = 0;
                    const auto sortie = essai::lireAudio(d / "out.wav", &f);
                    EXPECT_EQ(f, frequence);
                    EXPECT_TRUE(essai::identiques(entree, sortie));
                    EXPECT_EQ(entree.getMagnitude(0, entree.getNumSamples()), 1.0f);
                }
            }
}

TEST(Cli, OptionsEtEtat)
{
    essai::Dossier d;
    essai::ecrireWav(d / "in.wav", passage(2, 4800, 48000.0), 48000.0, 24);
    const auto r = executer({"render",
                             (d / "in.wav").getFullPathName(),
                             (d / "out.wav").getFullPathName(),
                             "--style",
                             "tube",
                             "--drive",
                             "40",
                             "--ton=-20",
                             "--caractere",
                             "50",
                             "--low-cut",
                             "120Hz",
                             "--mix",
                             "80",
                             "--sortie",
                             "-3.5",
                             "--auto-gain",
                             "off",
                             "--save-state",
                             (d / "etat.bin").getFullPathName(),
                             "--float"});
    ASSERT_EQ(r.code, 0) << r.sortie;
    EXPECT_EQ(essai::lireAudio(d / "out.wav").getNumSamples(), 4800);

    juce::MemoryBlock blob;
    ASSERT_TRUE((d / "etat.bin").loadFileAsData(blob));
    VelmoraProcessor p;
    p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    const float attendu[8] = {1, 40, -20, 50, 120, 80, -3.5f, 0};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(p.valeurs[i]->load(), attendu[i]) << i;

    // The saved state comes back through --state; later options still win, out-of-range
    // values are clamped with a warning.
    const auto r2 =
        executer({"render", (d / "in.wav").getFullPathName(), (d / "out2.wav").getFullPathName(),
                  "--state", (d / "etat.bin").getFullPathName(), "--Style", "3", "--coupeBas",
                  "Off", "--drive", "150", "--save-state", (d / "etat2.bin").getFullPathName()});
    ASSERT_EQ(r2.code, 0) << r2.sortie;
    EXPECT_TRUE(r2.sortie.contains("warning")) << r2.sortie;
    blob.reset();
    ASSERT_TRUE((d / "etat2.bin").loadFileAsData(blob));
    p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    EXPECT_FLOAT_EQ(p.valeurs[0]->load(), 3.0f);
    EXPECT_FLOAT_EQ(p.valeurs[1]->load(), 100.0f);
    EXPECT_FLOAT_EQ(p.valeurs[2]->load(), -20.0f);
    EXPECT_FLOAT_EQ(p.valeurs[4]->load(), 10.0f);
}

TEST(Cli, ErreursSansFichierPartiel)
{
    essai::Dossier d;
    essai::ecrireWav(d / "in.wav", passage(2, 1000, 48000.0), 48000.0, 24);
    essai::ecrireWav(d / "trois.wav", passage(3, 1000, 48000.0), 48000.0, 24);
    (d / "texte.wav").replaceWithText("not audio");
    (d / "out.wav").replaceWithText("previous");
    const auto in = (d / "in.wav").getFullPathName();
    const auto out = (d / "out.wav").getFullPathName();

    const juce::StringArray cas[] = {
        {"render", (d / "absent.wav").getFullPathName(), out},
        {"render", (d / "texte.wav").getFullPathName(), out},
        {"render", (d / "trois.wav").getFullPathName(), out},
        {"render", in, out, "--inconnu", "3"},
        {"render", in, out, "--drive", "beaucoup"},
        {"render", in, out, "--style", "Jazz"},
        {"render", in, out, "--auto-gain", "peut-etre"},
        {"render", in, out, "--low-cut", "120 dB"},
        {"render", in, out, "--block", "0"},
        {"render", in, out, "--drive"},
        {"render", in, out, "--state", (d / "absent.bin").getFullPathName()},
        {"render", in, in},
        {"render", in},
        {"render", in, (d / "pas/de/dossier/out.wav").getFullPathName()},
        {"info", "--rate", "abc"},
        {"info", "--channels", "3"},
        {"frobnicate"},
    };
    for (const auto& args : cas)
    {
        SCOPED_TRACE(args.joinIntoString(" "));
        const auto r = executer(args);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.sortie.startsWith("velmora: ") || r.sortie.contains("usage")) << r.sortie;
        EXPECT_EQ((d / "out.wav").loadFileAsString(), "previous");
    }
    EXPECT_EQ(essai::lireAudio(d / "in.wav").getNumSamples(), 1000);
    // No temporary files left behind.
    EXPECT_EQ(d.racine.getNumberOfChildFiles(juce::File::findFiles), 4);
}

TEST(Cli, InfoJson)
{
    struct Cas
    {
        const char* frequence;
        int latence, facteur;
    };
    for (const auto& c :
         {Cas{"44100", 104, 16}, Cas{"48000", 104, 16}, Cas{"96000", 102, 8}, Cas{"192000", 99, 4}})
    {
        const auto r = executer({"info", "--rate", c.frequence, "--channels", "1", "--json"});
        ASSERT_EQ(r.code, 0) << r.sortie;
        const auto json = juce::JSON::parse(r.sortie);
        EXPECT_EQ(static_cast<int>(json["latency"]), c.latence) << c.frequence;
        EXPECT_EQ(static_cast<int>(json["oversampling"]), c.facteur);
        EXPECT_EQ(static_cast<int>(json["channels"]), 1);
        const auto* parametres = json["parameters"].getArray();
        ASSERT_NE(parametres, nullptr);
        ASSERT_EQ(parametres->size(), 8);
        EXPECT_EQ((*parametres)[4]["id"].toString(), "coupeBas");
        EXPECT_EQ((*parametres)[4]["name"].toString(), "Low Cut");
        EXPECT_EQ((*parametres)[4]["text"].toString(), "Off");
        EXPECT_EQ(static_cast<double>((*parametres)[1]["default"]), 25.0);
    }
}

// An offline render is not an instance of the user's session: with the analyser listening,
// no command connects to it.
TEST(Cli, NeRejointPasLeLien)
{
    essai::PairKestrova pair(essai::portDeBase());
    ASSERT_TRUE(pair.ecoute());
    essai::Dossier d;
    essai::ecrireWav(d / "in.wav", passage(2, 48000, 48000.0), 48000.0, 24);
    const auto in = (d / "in.wav").getFullPathName();
    for (const juce::StringArray& arguments :
         {juce::StringArray{"render", in, (d / "out.wav").getFullPathName()},
          juce::StringArray{"analyse", in}, juce::StringArray{"info"}})
        EXPECT_EQ(executer(arguments).code, 0) << arguments[0];
    essai::laisserTourner(300);
    EXPECT_EQ(pair.nombreConnexions(), 0u);
}

} // namespace
