// Aliasing of the engine, per style: a -6 dBFS 1 kHz sine sets the Drive that gives about
// -20 dB THD, then sines at 7 kHz and 15 kHz (amplitude 0.5 and 1.0, 48 kHz) are rendered
// through the engine and the strongest spectral line that is neither DC nor a harmonic is
// reported relative to the fundamental (long FFT, 7-term Blackman-Harris window).
//
// With --table, the same measure by Drive and level instead: sines at 7 kHz and 15 kHz from
// -12 dBFS to full scale, Drive from 25 % to 100 %, for each style whose aliasing is a fault
// (Bit's sample-rate reduction makes its images on purpose).
//
// Usage: velmora_mesure_repliement [--table] [fft length as a power of two, default 17; 16 with
//        --table]
#include "DriveDeReference.h"
#include "engine/Styles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using namespace reference;

// Strongest line that is neither DC nor a harmonic of f, relative to the fundamental, in dB.
double pireRepliement(int style, double drive, double f, double amplitude, size_t n,
                      double& frequencePire)
{
    const std::vector<double> p = spectre(rendre(style, drive, f, amplitude, n));
    const double binHz = FS / static_cast<double>(n);
    std::vector<bool> exclu(p.size(), false);
    auto exclure = [&](double fr)
    {
        const long c = std::lround(fr / binHz);
        for (long i = c - 10; i <= c + 10; ++i)
            if (i >= 0 && i < static_cast<long>(p.size()))
                exclu[static_cast<size_t>(i)] = true;
    };
    exclure(0.0);
    for (int k = 1; k * f < FS / 2.0; ++k)
        exclure(k * f);
    double pire = 0.0;
    size_t iPire = 0;
    for (size_t i = 0; i < p.size(); ++i)
        if (!exclu[i] && p[i] > pire)
            pire = p[i], iPire = i;
    frequencePire = static_cast<double>(iPire) * binHz;
    // The same window sum as the fundamental's, around the worst bin.
    return 10.0 * std::log10(puissanceRaie(p, frequencePire, n) / puissanceRaie(p, f, n));
}

// Worst alias by Drive (rows) and level (columns), per style, for one sine frequency.
void tableParDriveEtNiveau(double f, size_t n)
{
    static constexpr double DRIVES[] = {25.0, 50.0, 80.0, 90.0, 100.0};
    static constexpr double NIVEAUX_DB[] = {-12.0, -6.0, -3.0, -1.0, 0.0};
    std::printf("\nworst alias at %.0f kHz, dB under the sine (auto gain off, other settings at "
                "their defaults)\n%-7s %6s",
                f / 1000.0, "style", "drive");
    for (double db : NIVEAUX_DB)
        std::printf(" %7.0f dBFS", db);
    std::printf("\n");
    for (int style = 0; style < saturateur::Bit; ++style)
        for (double drive : DRIVES)
        {
            std::printf("%-7s %5.0f%%", saturateur::NOMS_STYLES[style], drive);
            for (double db : NIVEAUX_DB)
            {
                double ou = 0.0;
                std::printf(" %12.1f",
                            pireRepliement(style, drive, f, std::pow(10.0, db / 20.0), n, ou));
            }
            std::printf("\n");
        }
}

} // namespace

int main(int argc, char** argv)
{
    const bool table = argc > 1 && std::strcmp(argv[1], "--table") == 0;
    const int argument = table ? 2 : 1;
    const int puissance = argc > argument ? std::atoi(argv[argument]) : (table ? 16 : 17);
    const size_t n = size_t{1} << (puissance < 12 ? 12 : (puissance > 20 ? 20 : puissance));
    std::printf("FFT %zu points at 48 kHz, 7-term Blackman-Harris window\n", n);
    if (table)
    {
        for (double f : {7000.0, 15000.0})
            tableParDriveEtNiveau(f, n);
        return 0;
    }
    std::printf("%-7s %6s %8s | %-20s %-20s | %-20s %-20s\n", "style", "drive", "THD 1k",
                "7 kHz, 0.5", "7 kHz, 1.0", "15 kHz, 0.5", "15 kHz, 1.0");
    for (int style = 0; style < saturateur::NB_STYLES; ++style)
    {
        double thd = 0.0;
        const double drive = driveA20dB(style, thd);
        std::printf("%-7s %5.1f%% %6.1fdB |", saturateur::NOMS_STYLES[style], drive, thd);
        for (double f : {7000.0, 15000.0})
        {
            for (double amplitude : {0.5, 1.0})
            {
                double ou = 0.0;
                const double db = pireRepliement(style, drive, f, amplitude, n, ou);
                std::printf(" %7.1f dB @%7.0f Hz", db, ou);
            }
            std::printf(" |");
        }
        std::printf("\n");
    }
    return 0;
}
