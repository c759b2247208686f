// The analyser against an independent loudness meter: ffmpeg's ebur128 filter, run on the
// same generated passages written to WAV files. Skipped when ffmpeg is not installed.
#include "analysis/Analyseur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{

using Canaux = std::vector<std::vector<float>>;

// Succeeds only when the shell finds the program and it exits with 0; the output is discarded to
// keep the test log readable.
bool ffmpegPresent()
{
    return std::system("ffmpeg -version > /dev/null 2>&1") == 0;
}

// Writes the value's bytes in host order, which matches WAV's little-endian fields on a
// little-endian machine. Callers name the type explicitly because it sets the field width: a bare
// 3 would be written as a four-byte int.
template <typename T> void ecrire(std::ofstream& f, T v)
{
    f.write(reinterpret_cast<const char*>(&v), sizeof v);
}

// 32-bit float WAV.
void ecrireWav(const std::filesystem::path& chemin, const Canaux& c, int fs)
{
    const auto nbCanaux = static_cast<std::uint16_t>(c.size());
    const auto n = static_cast<std::uint32_t>(c[0].size());
    const std::uint32_t octets = n * nbCanaux * 4;
    std::ofstream f(chemin, std::ios::binary);
    f.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data header, then the samples.
    ecrire<std::uint32_t>(f, 36 + octets);
    f.write("WAVEfmt ", 8);
    ecrire<std::uint32_t>(f, 16);
    ecrire<std::uint16_t>(f, 3); // IEEE float
    ecrire<std::uint16_t>(f, nbCanaux);
    ecrire<std::uint32_t>(f, static_cast<std::uint32_t>(fs));
    // Bytes per second, for example 48000 * 2 * 4 = 384000 in stereo; the next field is the size
    // of one frame, 8 bytes.
    ecrire<std::uint32_t>(f, static_cast<std::uint32_t>(fs) * nbCanaux * 4);
    ecrire<std::uint16_t>(f, static_cast<std::uint16_t>(nbCanaux * 4));
    ecrire<std::uint16_t>(f, 32);
    f.write("data", 4);
    ecrire<std::uint32_t>(f, octets);
    // Samples are interleaved, one from each channel per frame, so all channels must be as long as
    // the first.
    for (std::uint32_t i = 0; i < n; ++i)
        for (const auto& canal : c)
            ecrire<float>(f, canal[i]);
}

struct Reference
{
    // NaN marks a figure that was not found in the output.
    double integree = NAN, lra = NAN;
};

// Runs ffmpeg's ebur128 filter and reads the integrated loudness and range of its summary.
Reference ebur128(const Canaux& c, int fs)
{
    const auto chemin =
        std::filesystem::temp_directory_path() /
        ("velmora_ebur128_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + std::to_string(fs) + "_" + std::to_string(c.size()) + ".wav");
    // The stream is closed when this call returns, so the file is complete before ffmpeg opens it.
    ecrireWav(chemin, c, fs);
    // ffmpeg logs to stderr while popen captures only stdout, hence the redirection.
    const std::string commande = "ffmpeg -nostats -hide_banner -nostdin -i '" + chemin.string() +
                                 "' -filter_complex ebur128 -f null - 2>&1";
    Reference r;
    if (FILE* sortie = popen(commande.c_str(), "r"))
    {
        char ligne[512];
        while (std::fgets(ligne, sizeof ligne, sortie))
        {
            double v = 0.0;
            // The leading space skips any indentation. Progress lines begin with a bracketed
            // filter name and so do not match, which leaves the summary's figures.
            if (std::sscanf(ligne, " I: %lf LUFS", &v) == 1)
                r.integree = v;
            else if (std::sscanf(ligne, " LRA: %lf LU", &v) == 1)
                r.lra = v;
        }
        pclose(sortie);
    }
    // pclose has waited for ffmpeg to finish, so nothing is still reading the file.
    std::filesystem::remove(chemin);
    return r;
}

tolvren::Mesures analyser(const Canaux& c, double fs)
{
    tolvren::Analyseur a;
    a.preparer(fs, static_cast<int>(c.size()));
    a.ajouter(c[0].data(), c.size() > 1 ? c[1].data() : nullptr, static_cast<int>(c[0].size()));
    return a.mesures();
}

// Programme-like material: low-passed noise and a few tones whose level moves by segments
// (dB per ten seconds), different on each side.
Canaux programme(int fs, std::initializer_list<double> niveaux, int nbCanaux)
{
    // One generator serves all channels in turn, so each side gets different noise, while the
    // fixed seed makes runs repeatable.
    std::mt19937 alea(42);
    std::normal_distribution<double> bruit(0.0, 1.0);
    const size_t parSegment = static_cast<size_t>(10 * fs);
    Canaux c(nbCanaux, std::vector<float>(parSegment * niveaux.size()));
    for (int k = 0; k < nbCanaux; ++k)
    {
        double etat = 0.0;
        size_t i = 0;
        for (const double niveau : niveaux)
        {
            // The second channel is 2 dB louder than the first.
            const double a = std::pow(10.0, (niveau + 2.0 * k) / 20.0);
            for (size_t j = 0; j < parSegment; ++j, ++i)
            {
                // One-pole low-pass: each step moves a fifth of the way to the new sample. The
                // state carries across segments, and the level is applied afterwards, so a level
                // change does not disturb the filter.
                etat += 0.2 * (bruit(alea) - etat);
                const double t = static_cast<double>(i) / fs;
                // The low tone is 110 Hz on the first channel and 165 Hz on the second; the 2500
                // Hz tone is common to both.
                const double tons = 0.5 * std::sin(2.0 * std::numbers::pi * (110.0 + 55 * k) * t) +
                                    0.3 * std::sin(2.0 * std::numbers::pi * 2500.0 * t);
                c[k][i] = static_cast<float>(a * (0.6 * etat + tons));
            }
        }
    }
    return c;
}

TEST(AnalyseurContreFfmpeg, SonieIntegreeEtPlage)
{
    if (!ffmpegPresent())
        GTEST_SKIP() << "ffmpeg is not installed";
    struct Cas
    {
        int fs;
        int nbCanaux;
        std::initializer_list<double> niveaux;
    };
    const Cas cas[] = {
        {48000, 2, {-20.0, -30.0, -24.0, -18.0}},
        {44100, 2, {-26.0, -16.0, -22.0}},
        {96000, 1, {-14.0, -24.0, -19.0}},
    };
    for (const Cas& c : cas)
    {
        const Canaux signal = programme(c.fs, c.niveaux, c.nbCanaux);
        const Reference ref = ebur128(signal, c.fs);
        // Stops here if ffmpeg ran but its summary could not be read, rather than comparing with
        // NaN.
        ASSERT_FALSE(std::isnan(ref.integree)) << "no ffmpeg summary at " << c.fs;
        const tolvren::Mesures m = analyser(signal, c.fs);
        // ffmpeg prints one decimal.
        EXPECT_NEAR(m.integree, ref.integree, 0.15) << c.fs;
        // Our 3 s blocks come every 1.02 s instead of every 0.1 s.
        EXPECT_NEAR(m.lra, ref.lra, 1.0) << c.fs;
    }
}

} // namespace
