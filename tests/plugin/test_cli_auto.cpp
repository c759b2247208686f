/*
 * Runs the command-line tool on synthesised WAV files and checks what its analyse, auto and render
 * commands report and write. Each test makes its own folder, writes its input there, launches the
 * tool through `executer`, and asserts the exit code before reading JSON, a state file or audio
 * that a failed run might not have produced. The inputs are computed from sines, so levels and
 * lengths are known in advance.
 */
#include "Fichiers.h"

#include <gtest/gtest.h>
#include <numbers>

namespace
{

using essai::executer;

// A bass-like passage: a 55 Hz tone with its octave, amplitude `a`, `secondes` long.
juce::AudioBuffer<float> basse(double secondes, float a, int canaux = 2)
{
    // The cast truncates to whole frames: 1.5 s gives 72000.
    const int n = static_cast<int>(secondes * 48000);
    juce::AudioBuffer<float> b(canaux, n);
    for (int i = 0; i < n; ++i)
    {
        // The partials' weights add up to 1, so no sample exceeds `a` in magnitude.
        const double t = i / 48000.0;
        const float v = a * static_cast<float>(0.8 * std::sin(2 * std::numbers::pi * 55 * t) +
                                               0.2 * std::sin(2 * std::numbers::pi * 110 * t));
        for (int c = 0; c < canaux; ++c)
            b.setSample(c, i, v);
    }
    return b;
}

TEST(CliAuto, AnalyseJson)
{
    essai::Dossier d;
    // EBU Tech 3341 case 1: 1 kHz stereo sine at -23 dBFS reads -23 LUFS.
    const int n = 20 * 48000;
    juce::AudioBuffer<float> b(2, n);
    // Converts dBFS to a linear peak: 10^(-23/20) is about 0.0708. A sine's mean square is 3 dB
    // below its peak, and summing two equal channels gives those 3 dB back, hence -23 LUFS.
    const float a = std::pow(10.0f, -23.0f / 20.0f);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
            b.setSample(
                c, i,
                a * static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * i / 48000.0)));
    essai::ecrireWav(d / "ebu.wav", b, 48000.0, 32);
    const auto r = executer({"analyse", (d / "ebu.wav").getFullPathName(), "--json"});
    ASSERT_EQ(r.code, 0) << r.sortie;
    const auto m = juce::JSON::parse(r.sortie);
    EXPECT_TRUE(static_cast<bool>(m["valid"]));
    EXPECT_NEAR(static_cast<double>(m["integrated"]), -23.0, 0.1);
    EXPECT_NEAR(static_cast<double>(m["duration"]), 20.0, 0.01);
    EXPECT_EQ(m["bands"].size(), 6);
    // A dual-mono passage has no side energy: its width is minus infinity, written as null.
    EXPECT_TRUE(m["width"].isVoid());

    const auto texte = executer({"analyse", (d / "ebu.wav").getFullPathName()});
    EXPECT_EQ(texte.code, 0);
    EXPECT_TRUE(texte.sortie.contains("integrated")) << texte.sortie;
}

TEST(CliAuto, AutoParLeNomEtEchecEnFrancais)
{
    essai::Dossier d;
    essai::ecrireWav(d / "basse.wav", basse(4.0, 0.5f), 48000.0, 24);
    const auto r = executer(
        {"auto", (d / "basse.wav").getFullPathName(), "--track-name", "Bass DI", "--json"});
    ASSERT_EQ(r.code, 0) << r.sortie;
    const auto j = juce::JSON::parse(r.sortie);
    EXPECT_EQ(j["error"].toString(), "");
    EXPECT_TRUE(j["summary"].toString().contains("Basse")) << j["summary"].toString();
    EXPECT_EQ(j["profile"].toString(), "Basse");
    EXPECT_TRUE(static_cast<bool>(j["byName"]));
    auto* reglages = j["settings"].getDynamicObject();
    // Stops the test here, since the loop below dereferences this pointer.
    ASSERT_NE(reglages, nullptr);
    const char* ordre[] = {"style",  "drive", "tone",   "character",
                           "lowCut", "mix",   "output", "autoGain"};
    // Properties keep the order in which they were parsed, so this pins the order of the keys in
    // the JSON text as well as their names.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(reglages->getProperties().getName(i).toString(), ordre[i]);
    EXPECT_EQ(static_cast<double>(j["settings"]["style"]), 1.0);
    EXPECT_EQ(static_cast<double>(j["settings"]["lowCut"]), 50.0);
    // Leaves room for a setting rounded to one decimal: 3.25 stored as 3.3 is 0.05 away, and the
    // extra 0.001 absorbs floating-point error.
    EXPECT_NEAR(static_cast<double>(j["settings"]["drive"]), static_cast<double>(j["drive"]),
                0.051);

    // Under two seconds of sound: the controller's own French failure, non-zero exit.
    essai::ecrireWav(d / "court.wav", basse(1.5, 0.5f), 48000.0, 24);
    const auto echec = executer({"auto", (d / "court.wav").getFullPathName()});
    EXPECT_NE(echec.code, 0);
    EXPECT_TRUE(echec.sortie.contains(
        juce::String::fromUTF8("Auto : je n'ai rien entendu : lance la lecture d'un passage où ta "
                               "piste joue, puis clique sur Auto.")))
        << echec.sortie;
}

TEST(CliAuto, RenduAvecAutoPuisOptions)
{
    essai::Dossier d;
    // A mono input this time, unlike the stereo default used above.
    essai::ecrireWav(d / "basse.wav", basse(3.0, 0.5f, 1), 48000.0, 24);
    // Combines `--auto` with an explicit `--mix`: the saved state must hold the 40 given here,
    // while the style still comes from the profile.
    const auto r =
        executer({"render", (d / "basse.wav").getFullPathName(), (d / "out.wav").getFullPathName(),
                  "--auto", "--track-name", "Sub Bass", "--mix", "40", "--save-state",
                  (d / "etat.bin").getFullPathName()});
    ASSERT_EQ(r.code, 0) << r.sortie;
    juce::MemoryBlock blob;
    ASSERT_TRUE((d / "etat.bin").loadFileAsData(blob));
    // JUCE's binary XML starts with a 4-byte magic number and a 4-byte length, and ends with a
    // zero byte: skip 8 in front, and drop 9 from the size in all.
    const auto xml = juce::String::fromUTF8(static_cast<const char*>(blob.getData()) + 8,
                                            static_cast<int>(blob.getSize()) - 9);
    EXPECT_TRUE(xml.contains("<PARAM id=\"mix\" value=\"40.0\"/>")) << xml;
    EXPECT_TRUE(xml.contains("<PARAM id=\"style\" value=\"0.0\"/>"))
        << xml; // Sub / 808 profile: Warm
    // The render must keep the input's length: 144000 frames, with no tail added or latency left
    // in.
    EXPECT_EQ(essai::lireAudio(d / "out.wav").getNumSamples(), 3 * 48000);
}

} // namespace
