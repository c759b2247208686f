/*
 * Runs the built command-line tool as a separate process and checks its exit status, first line of
 * output and written files, then pipes its stdout into sox and ffmpeg. The first test prepares one
 * scratch folder of short sine files and a saved processor state, then walks a table in which each
 * row is one command line with what it must produce. Files and captured stdout are checked through
 * the same path: raw bytes go to a reader that reports format, length and sample type. The rows
 * share the folder, so the loop deletes their outputs after each run. The second test needs at
 * least one of the two external programs and is skipped when neither is found.
 */
#include "Fichiers.h"
#include "Processus.h"

#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

// The command line as users of sox, ffmpeg and the coreutils expect it: every option as
// "--name value" or "--name=value", flags that mean the value they are given, "--" ending the
// options, help and version on stdout with exit status 0, usage errors with exit status 2,
// OUT's format by its extension, and "-" for stdout.

namespace
{

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

constexpr double FS = 48000.0;
// 12000 frames at 48000 Hz last 0.25 s. The table relies on this being short: the "auto" row
// expects a failure whose message asks for at least 2 s, which is 96000 frames. The frame counts
// expected from rendered files and from the pipes derive from it too.
constexpr int TRAMES = 12000;

// Gives a stereo 440 Hz tone with the same samples in both channels. The peak of 0.3 is about
// -10.5 dBFS, well above the -60 dBFS that the Auto message quotes, so it is length and not level
// that the "auto" row lacks.
juce::AudioBuffer<float> sinus(int trames)
{
    juce::AudioBuffer<float> b(2, trames);
    for (int i = 0; i < trames; ++i)
        for (int c = 0; c < 2; ++c)
            b.setSample(c, i,
                        0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / FS)));
    return b;
}

// Reads in binary so that audio bytes arrive unchanged. A file that cannot be opened gives an
// empty string, which audioDe turns into an empty Audio, so a missing output shows up as failed
// comparisons and not as a crash.
std::string lire(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The first line of a text, without its end.
juce::String premiereLigne(const juce::String& t)
{
    // A text with no line end is returned whole.
    return t.upToFirstOccurrenceOf("\n", false, false);
}

// A file's audio, read from its bytes by whichever reader takes it; its format's name.
struct Audio
{
    // The name the reader gives itself, such as "WAV file", compared as an exact string by the
    // checks.
    juce::String format;
    juce::int64 trames = 0;
    int bits = 0;
    // Tells 32-bit float from 32-bit integer, which the bit count alone cannot do.
    bool flottant = false;
};

Audio audioDe(const std::string& octets)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> l(formats.createReaderFor(
        std::make_unique<juce::MemoryInputStream>(octets.data(), octets.size(), true)));
    if (l == nullptr)
        return {};
    // The cast is needed because the reader holds the bit depth as unsigned, and braces refuse a
    // narrowing conversion to int.
    return {l->getFormatName(), l->lengthInSamples, static_cast<int>(l->bitsPerSample),
            l->usesFloatingPointData};
}

// One row of the table, filled by position, so the order of the fields is part of how the rows are
// written.
struct Ligne
{
    // Starts at the command word, without the program's name; it is empty for the row that runs
    // the tool with no command.
    Arguments args;
    int code;
    bool surLaSortie;  // the line checked is stdout's first (else stderr's)
    const char* debut; // what that line holds
    // Further checks, given the scratch folder and the run's result. Rows may leave it out, and
    // the loop tests it before the call because calling an empty std::function throws.
    std::function<void(const fs::path&, const essai::Resultat&)> verifier = {};
};

// Covers help, usage errors, failures, option spelling and output formats in a single table. To
// add a case, add a row; if it writes a file under a new name, add that name to the clean-up at
// the end of the loop as well.
TEST(CliLigneDeCommande, StatutEtPremiereLigne)
{
    essai::Dossier d;
    const fs::path dossier = d.racine.getFullPathName().toStdString();
    essai::ecrireWav(d / "in.wav", sinus(TRAMES), FS, 24);
    (d / "in").createDirectory();
    // Input for the batch row, which expects it back as out/a.wav.
    essai::ecrireWav((d / "in").getChildFile("a.wav"), sinus(TRAMES), FS, 24);
    // A real file whose name looks like an option; the row that puts "--" before it shows that it
    // is then taken as IN.
    essai::ecrireWav(d / "--in.wav", sinus(TRAMES), FS, 24);
    // AIFF-C and Ogg audio under the extensions the framework's own lists leave out.
    for (const auto& [nom, format] :
         std::initializer_list<std::pair<const char*, std::shared_ptr<juce::AudioFormat>>>{
             {"in.aifc", std::make_shared<juce::AiffAudioFormat>()},
             {"in.oga", std::make_shared<juce::OggVorbisAudioFormat>()}})
    {
        auto flux = (d / nom).createOutputStream();
        // ASSERT and not EXPECT: without these inputs the later rows would fail for reasons that
        // have nothing to do with the command line.
        ASSERT_NE(flux, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> ecrivain(
            format->createWriterFor(flux.get(), FS, 2, 16, {}, 0));
        ASSERT_NE(ecrivain, nullptr);
        // On success the writer owns the stream, so flux must let go of it or it would be deleted
        // twice. The release comes after the null check because a failed createWriterFor leaves
        // the stream with the caller. The writer is destroyed at the end of each pass, which
        // completes the file before any row reads it.
        flux.release();
        const auto son = sinus(TRAMES);
        ASSERT_TRUE(ecrivain->writeFromAudioSampleBuffer(son, 0, TRAMES));
    }
    {
        // Takes the state from a processor built here, so the row with --state=etat.bin loads what
        // the plugin code itself saves. The inner scope destroys the processor before the tool is
        // launched.
        VelmoraProcessor p(VelmoraProcessor::Lien::Aucun);
        juce::MemoryBlock etat;
        p.getStateInformation(etat);
        ASSERT_TRUE((d / "etat.bin").replaceWithData(etat.getData(), etat.getSize()));
    }

    // Builds a check for one output file. The returned closure copies its captures, since it runs
    // long after this call has ended. The frame count must equal the input's 12000 exactly, so a
    // render that added a tail or dropped frames would fail.
    const auto sortie = [](const char* nom, const char* format, int bits, bool flottant)
    {
        return [=](const fs::path& dir, const essai::Resultat&)
        {
            const auto a = audioDe(lire(dir / nom));
            EXPECT_EQ(a.format, format) << nom;
            EXPECT_EQ(a.trames, TRAMES) << nom;
            EXPECT_EQ(a.bits, bits) << nom;
            EXPECT_EQ(a.flottant, flottant) << nom;
        };
    };
    // Builds the opposite check: a run that shows help or refuses its arguments must not leave an
    // output file behind.
    const auto absent = [](const char* nom)
    {
        return [=](const fs::path& dir, const essai::Resultat&)
        { EXPECT_FALSE(fs::exists(dir / nom)) << nom; };
    };
    const char* const USAGE = "exit status: 0 success, 1 failure, 2 usage error";

    // Closures in the rows that capture by reference use USAGE and sortie, which are locals
    // declared above the table and so outlive it.
    const std::vector<Ligne> lignes = {
        // Help and version: stdout, exit status 0.
        {{"--version"}, 0, true, "velmora 1."},
        {{"--help"},
         0,
         true,
         "usage: velmora COMMAND",
         [&](const fs::path&, const essai::Resultat& r)
         { EXPECT_TRUE(r.sortie.contains(USAGE)) << r.sortie; }},
        {{"render", "--help"},
         0,
         true,
         "usage: velmora render IN OUT",
         [&](const fs::path&, const essai::Resultat& r)
         {
             EXPECT_TRUE(r.sortie.contains(USAGE)) << r.sortie;
             EXPECT_TRUE(r.sortie.contains("Warm, Tube, Tape, Crunch, Fuzz, Bit (or 0 to 5)"));
         }},
        {{"render", "in.wav", "out.wav", "-h"},
         0,
         true,
         "usage: velmora render",
         absent("out.wav")},
        {{"batch", "--help"}, 0, true, "usage: velmora batch IN_DIR OUT_DIR"},
        {{"analyse", "--help"}, 0, true, "usage: velmora analyse IN"},
        {{"auto", "-h"}, 0, true, "usage: velmora auto IN"},
        {{"info", "--help"}, 0, true, "usage: velmora info"},

        // Usage errors: exit status 2, one line.
        {{}, 2, false, "usage: velmora COMMAND"},
        {{"frobnicate"}, 2, false, "velmora: unknown command 'frobnicate'"},
        {{"render", "in.wav"}, 2, false, "velmora: render needs IN and OUT"},
        {{"render", "in.wav", "out.wav", "x.wav"},
         2,
         false,
         "velmora: render takes IN and OUT: 'x.wav' is one argument too many"},
        {{"info", "x"}, 2, false, "velmora: info takes no file: 'x' is one argument too many"},
        {{"render", "in.wav", "out.wav", "--bogus", "3"},
         2,
         false,
         "velmora: unknown option '--bogus'"},
        {{"render", "in.wav", "out.wav", "--drive", "beaucoup"},
         2,
         false,
         "velmora: invalid value 'beaucoup' for Drive"},
        {{"render", "in.wav", "out.wav", "--drive"},
         2,
         false,
         "velmora: missing value after --drive"},
        {{"render", "in.wav", "out.wav", "--auto=maybe"},
         2,
         false,
         "velmora: invalid value 'maybe' for --auto (on or off)"},
        {{"batch", "in", "out", "--jobs=0"}, 2, false, "velmora: --jobs takes 1 to 64, not '0'"},
        {{"render", "-", "out.wav"}, 2, false, "velmora: IN cannot be '-'"},
        {{"render", "in.wav", "out.mp3"},
         2,
         false,
         "velmora: OUT out.mp3: .mp3 is not a format written; name it .wav, .aiff or .flac",
         absent("out.mp3")},
        {{"render", "in.wav", "out"}, 2, false, "velmora: OUT out: no extension"},
        {{"render", "in.wav", "out.flac", "--float"},
         2,
         false,
         "velmora: --float needs a WAV OUT",
         absent("out.flac")},

        // Failures: exit status 1.
        {{"render", "absent.wav", "out.wav"},
         1,
         false,
         "velmora: cannot read absent.wav: no such file"},
        {{"auto", "in.wav"},
         1,
         false,
         "velmora: Auto : je n'ai rien entendu",
         [](const fs::path&, const essai::Resultat& r)
         {
             // Said once, on stderr, then what the tool needs in its own words.
             EXPECT_TRUE(r.octetsSortie.empty()) << r.octetsSortie;
             // The 0.25 s input is under the 2 s named here. The text is searched for in the whole
             // of stderr because the first line, checked by the loop, is a different message.
             EXPECT_TRUE(r.erreurs.contains("velmora: Auto hears the 512-sample blocks that peak "
                                            "at -60 dBFS or more and needs at least 2 s of them"))
                 << r.erreurs;
         }},

        // Flags mean the value they are given.
        {{"render", "in.wav", "out.wav", "--float=no", "--auto=off"},
         0,
         false,
         "",
         [&](const fs::path& dir, const essai::Resultat& r)
         {
             // sortie returns a check, which is called at once here so that the row can add its
             // own test after it.
             sortie("out.wav", "WAV file", 24, false)(dir, r);
             EXPECT_TRUE(r.erreurs.isEmpty()) << r.erreurs; // no Auto summary
         }},
        {{"render", "in.wav", "out.wav", "--float=yes"},
         0,
         false,
         "",
         sortie("out.wav", "WAV file", 32, true)},

        // --name=value for every option, and "--" before a name that starts like an option.
        {{"render", "--drive=40", "--block=256", "--state=etat.bin", "--save-state=etat2.bin",
          "--track-name=Bass", "--", "--in.wav", "out.wav"},
         0,
         false,
         "",
         [&](const fs::path& dir, const essai::Resultat& r)
         {
             sortie("out.wav", "WAV file", 24, false)(dir, r);
             EXPECT_TRUE(fs::exists(dir / "etat2.bin"));
         }},
        {{"batch", "in", "out", "--jobs=1", "--json=r.json", "--pictures=off"},
         0,
         true,
         "file",
         [](const fs::path& dir, const essai::Resultat&)
         {
             EXPECT_TRUE(fs::exists(dir / "r.json"));
             EXPECT_TRUE(fs::exists(dir / "out/a.wav"));
             // With --pictures=off the audio is written but no image of the same name beside it.
             EXPECT_FALSE(fs::exists(dir / "out/a.png"));
         }},
        {{"analyse", "in.wav", "--json=yes"}, 0, true, "{"},
        {{"info", "--rate=44100", "--channels=1", "--json=on"}, 0, true, "{"},

        // What render reads, by extension.
        {{"render", "in.aifc", "out.wav"}, 0, false, "", sortie("out.wav", "WAV file", 24, false)},
        {{"render", "in.oga", "out.wav"}, 0, false, "", sortie("out.wav", "WAV file", 24, false)},

        // OUT's format follows its extension.
        {{"render", "in.wav", "out.flac"},
         0,
         false,
         "",
         sortie("out.flac", "FLAC file", 24, false)},
        {{"render", "in.wav", "out.aiff"},
         0,
         false,
         "",
         sortie("out.aiff", "AIFF file", 24, false)},
        {{"render", "in.wav", "OUT.AIF"}, 0, false, "", sortie("OUT.AIF", "AIFF file", 24, false)},
        {{"render", "in.wav", "-"},
         0,
         false,
         "",
         [](const fs::path&, const essai::Resultat& r)
         {
             // Stdout is the audio file itself here, so the raw bytes are decoded and not the text
             // made from them.
             const auto a = audioDe(r.octetsSortie);
             EXPECT_EQ(a.format, "WAV file");
             EXPECT_EQ(a.trames, TRAMES);
         }},
    };
    for (const auto& l : lignes)
    {
        juce::String ligne;
        for (const auto& a : l.args)
            ligne << a << " ";
        // Joins the arguments into the trace, so that a failed check names the row it came from.
        SCOPED_TRACE(ligne);
        const auto r = essai::lancerOctets(l.args,
                                           [&]
                                           {
                                               essai::Lancement lancement;
                                               // Runs the tool from the scratch folder, so the bare
                                               // file names in the rows refer to the files prepared
                                               // above and the checks find the outputs there.
                                               lancement.dossier = dossier.string();
                                               return lancement;
                                           }());
        EXPECT_EQ(r.code, l.code) << r.sortie;
        const auto premiere =
            premiereLigne(l.surLaSortie ? essai::texteDe(r.octetsSortie) : r.erreurs);
        // Only the start has to match: "velmora 1." accepts any 1.x version, and a usage line may
        // go on after the part given.
        EXPECT_TRUE(premiere.startsWith(juce::String::fromUTF8(l.debut))) << premiere;
        if (l.code == 2)
        {
            EXPECT_TRUE(r.octetsSortie.empty());
            juce::StringArray erreurs;
            // The trailing line end is trimmed first so that it cannot count as an extra, empty
            // line.
            erreurs.addLines(r.erreurs.trimEnd());
            // A missing command and an unknown one are exempt from the one-line rule. The empty
            // test must come first, as args[0] does not exist for the row without arguments.
            if (!l.args.empty() && l.args[0] != "frobnicate")
            {
                EXPECT_EQ(erreurs.size(), 1) << r.erreurs;
            }
        }
        if (l.verifier)
            l.verifier(dossier, r);
        // Removes what a row may have written, so a later check cannot pass or fail on an earlier
        // row's file: several rows write out.wav in turn. Names that do not exist are ignored by
        // both calls, and the prepared inputs stay.
        for (const char* f : {"out.wav", "out.flac", "out.aiff", "OUT.AIF", "etat2.bin", "r.json"})
            fs::remove(dossier / f);
        fs::remove_all(dossier / "out");
    }
}

// What "velmora render IN -" writes, read from a pipe by sox and ffmpeg, where they are
// installed: every frame, without a warning from sox or a corrupt packet for ffmpeg (the
// header states the length at once, as a pipe cannot be gone back over; a float file has the
// header sox writes).
TEST(CliLigneDeCommande, SortieStandardLueParSoxEtFfmpeg)
{
    // The shell's "command -v" exits with 0 when it finds the program, so each tool is used only
    // where it is present.
    const bool sox = std::system("command -v sox >/dev/null 2>&1") == 0;
    const bool ffmpeg = std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
    if (!sox && !ffmpeg)
        GTEST_SKIP() << "neither sox nor ffmpeg is installed";
    essai::Dossier d;
    essai::ecrireWav(d / "in.wav", sinus(TRAMES), FS, 24);
    // Runs a shell pipeline and returns its output as text. The appended "2>&1" binds to the last
    // command of the pipeline only, which is what captures sox's statistics and ffmpeg's warnings,
    // both written to stderr. If the shell cannot be started the text is empty, and the number
    // checks then read 0 and fail.
    const auto executer = [](const std::string& commande)
    {
        std::string sortie;
        if (FILE* f = ::popen((commande + " 2>&1").c_str(), "r"))
        {
            char tampon[512];
            while (const size_t n = std::fread(tampon, 1, sizeof tampon, f))
                sortie.append(tampon, n);
            ::pclose(f);
        }
        return essai::texteDe(sortie);
    };
    // The second value starts with a space because it is glued straight onto the "-" that names
    // stdout.
    for (const char* flottant : {"", " --float"})
    {
        const std::string rendu = std::string("'") + VELMORA_CLI + "' render '" +
                                  (d / "in.wav").getFullPathName().toStdString() + "' -" + flottant;
        SCOPED_TRACE(rendu);
        if (sox)
        {
            const auto r = executer(rendu + " | sox -t wav - -n stat");
            // sox counts samples over both channels, so 12000 stereo frames read as 24000. Were
            // the label missing, the text after it would be empty and the value 0.
            EXPECT_EQ(r.fromFirstOccurrenceOf("Samples read:", false, false).trim().getIntValue(),
                      2 * TRAMES)
                << r;
            EXPECT_FALSE(r.contains("WARN")) << r;
        }
        if (ffmpeg)
        {
            const auto r = executer(rendu + " | ffmpeg -v warning -f wav -i - -f null -");
            EXPECT_FALSE(r.contains("corrupt")) << r;
            // Every frame, as 16-bit stereo.
            const auto octets =
                executer(rendu + " | ffmpeg -v quiet -f wav -i - -f s16le - | wc -c");
            // Each frame is 2 channels of 2 bytes, so 12000 frames make 48000 bytes. The trim
            // drops the padding that some versions of wc put before the number.
            EXPECT_EQ(octets.trim().getIntValue(), 4 * TRAMES) << octets;
        }
    }
}

} // namespace
