// Writes the demo track: eight seconds of a small groove (kick, hi-hat, bass, chords) at
// 48 kHz, stereo, 24-bit WAV. Deterministic (fixed seed), so every machine renders the same
// file; nothing is downloaded.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace
{
constexpr int FREQUENCE = 48000;
constexpr double DUREE = 8.0;
constexpr double TEMPO = 112.0;

double noteHz(int midi)
{
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

void ecrire32(std::FILE* f, uint32_t v)
{
    std::fwrite(&v, 4, 1, f);
}
void ecrire16(std::FILE* f, uint16_t v)
{
    std::fwrite(&v, 2, 1, f);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: velmora-demo OUT.wav\n");
        return 2;
    }
    const int n = static_cast<int>(DUREE * FREQUENCE);
    std::vector<double> g(static_cast<size_t>(n)), d(static_cast<size_t>(n));
    std::mt19937 alea(7);
    std::uniform_real_distribution<double> bruit(-1.0, 1.0);

    const double temps = 60.0 / TEMPO;
    const int basse[8] = {45, 45, 48, 45, 43, 43, 40, 43}; // A1 C2 G1 E1
    const int accords[4][3] = {{57, 60, 64}, {55, 59, 62}, {53, 57, 60}, {52, 55, 59}};
    double phaseBasse = 0.0, passeBas = 0.0, hp = 0.0, precedent = 0.0;
    double phases[3][2] = {};

    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / FREQUENCE;
        const double battement = t / temps;
        const double dansTemps = (battement - std::floor(battement)) * temps;

        // Kick on every beat: a falling sine with a short click.
        const double kick =
            std::sin(2 * std::numbers::pi *
                     (50.0 * dansTemps + 60.0 * (1 - std::exp(-dansTemps * 30)) / 30)) *
            std::exp(-dansTemps * 7.0);
        // Hi-hat on the off-beats: high-passed noise, short decay.
        const double demi = std::fmod(battement + 0.5, 1.0) * temps;
        const double b = bruit(alea);
        hp = 0.6 * (hp + b - precedent);
        precedent = b;
        const double hat = hp * std::exp(-demi * 40.0) * 0.25;
        // Bass: half-beat notes, a rounded saw through a gentle low-pass.
        const int pasBasse = static_cast<int>(battement * 2.0) % 8;
        phaseBasse += noteHz(basse[pasBasse]) / FREQUENCE;
        phaseBasse -= std::floor(phaseBasse);
        const double saw = 2.0 * phaseBasse - 1.0;
        passeBas += 0.08 * (saw - passeBas);
        const double enveloppeBasse = std::exp(-std::fmod(battement * 2.0, 1.0) * 1.5);
        const double bass = passeBas * enveloppeBasse * 0.5;
        // Chords: one per bar, three notes, slightly detuned between left and right.
        const auto& accord = accords[static_cast<int>(battement / 4.0) % 4];
        double padG = 0.0, padD = 0.0;
        for (int k = 0; k < 3; ++k)
        {
            phases[k][0] += noteHz(accord[k]) * 1.002 / FREQUENCE;
            phases[k][1] += noteHz(accord[k]) * 0.998 / FREQUENCE;
            padG += std::sin(2 * std::numbers::pi * phases[k][0]) +
                    0.3 * std::sin(4 * std::numbers::pi * phases[k][0]);
            padD += std::sin(2 * std::numbers::pi * phases[k][1]) +
                    0.3 * std::sin(4 * std::numbers::pi * phases[k][1]);
        }
        // About -1 dBFS at the loudest, so the demo never clips on its own.
        const double fondu = 0.85 * std::min(1.0, t / 0.05) * std::min(1.0, (DUREE - t) / 0.5);
        g[static_cast<size_t>(i)] = fondu * (0.55 * kick + 0.9 * hat + bass + 0.06 * padG);
        d[static_cast<size_t>(i)] = fondu * (0.55 * kick + 0.7 * hat + bass + 0.06 * padD);
    }

    std::FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr)
    {
        std::fprintf(stderr, "velmora-demo: cannot write %s\n", argv[1]);
        return 1;
    }
    const uint32_t octets = static_cast<uint32_t>(n) * 2 * 3;
    std::fwrite("RIFF", 1, 4, f);
    ecrire32(f, 36 + octets);
    std::fwrite("WAVEfmt ", 1, 8, f);
    ecrire32(f, 16);
    ecrire16(f, 1);
    ecrire16(f, 2);
    ecrire32(f, FREQUENCE);
    ecrire32(f, FREQUENCE * 2 * 3);
    ecrire16(f, 6);
    ecrire16(f, 24);
    std::fwrite("data", 1, 4, f);
    ecrire32(f, octets);
    for (int i = 0; i < n; ++i)
        for (double v : {g[static_cast<size_t>(i)], d[static_cast<size_t>(i)]})
        {
            const auto s = static_cast<int32_t>(std::lround(std::clamp(v, -1.0, 1.0) * 8388607.0));
            const uint8_t o[3] = {static_cast<uint8_t>(s), static_cast<uint8_t>(s >> 8),
                                  static_cast<uint8_t>(s >> 16)};
            std::fwrite(o, 1, 3, f);
        }
    return std::fclose(f) == 0 ? 0 : 1;
}
