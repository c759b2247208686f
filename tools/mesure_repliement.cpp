// Aliasing of the engine, per style: a -6 dBFS 1 kHz sine sets the Drive that gives about
// -20 dB THD, then sines at 7 kHz and 15 kHz (amplitude 0.5 and 1.0, 48 kHz) are rendered
// through the engine and the strongest spectral line that is neither DC nor a harmonic is
// reported relative to the fundamental (long FFT, 7-term Blackman-Harris window).
//
// Usage: velmora_mesure_repliement [fft length as a power of two, default 17]
#include "Moteur.h"
#include "Styles.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

constexpr double FS = 48000.0;
constexpr double PI = 3.14159265358979323846;

void fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const std::complex<double> w = std::polar(1.0, -2.0 * PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> wk = 1.0;
            for (size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

// Power spectrum (one side) of x with a 7-term Blackman-Harris window.
std::vector<double> spectre(const std::vector<float>& x)
{
    static const double A[7] = {0.27105140069342,  -0.43329793923448, 0.21812299954311,
                                -0.06592544638803, 0.01081174209837,  -0.00077658482522,
                                0.00001388721735};
    const size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i)
    {
        double w = 0.0;
        for (int k = 0; k < 7; ++k)
            w += A[k] * std::cos(2.0 * PI * k * static_cast<double>(i) / static_cast<double>(n));
        a[i] = w * x[i];
    }
    fft(a);
    std::vector<double> p(n / 2);
    for (size_t i = 0; i < n / 2; ++i)
        p[i] = std::norm(a[i]);
    return p;
}

// Power of the line at frequency f: the window's main lobe (+-8 bins) around its bin.
double puissanceRaie(const std::vector<double>& p, double f, size_t n)
{
    const long centre = std::lround(f * static_cast<double>(n) / FS);
    double s = 0.0;
    for (long i = centre - 8; i <= centre + 8; ++i)
        if (i >= 0 && i < static_cast<long>(p.size()))
            s += p[static_cast<size_t>(i)];
    return s;
}

// Renders a sine through a fresh engine (mono, auto gain off) and returns the last n samples.
std::vector<float> rendre(int style, double drive, double f, double amplitude, size_t n)
{
    saturateur::Moteur moteur;
    moteur.preparer(FS, 1, 0, 0);
    saturateur::Reglages r;
    r.style = style;
    r.drive = static_cast<float>(drive);
    r.autoGain = false;
    const size_t avant = 24000; // settling: latency, DC filter and smoothing
    std::vector<float> x(avant + n);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * PI * f * static_cast<double>(i) / FS));
    for (size_t debut = 0; debut < x.size(); debut += 512)
    {
        float* canaux[2] = {x.data() + debut, nullptr};
        const int bloc = static_cast<int>(std::min<size_t>(512, x.size() - debut));
        moteur.traiter(canaux, 1, bloc, r, nullptr);
    }
    return std::vector<float>(x.end() - static_cast<long>(n), x.end());
}

double thdDb(int style, double drive)
{
    const size_t n = 1 << 15;
    const std::vector<double> p =
        spectre(rendre(style, drive, 1000.0, std::pow(10.0, -6.0 / 20.0), n));
    double harmoniques = 0.0;
    for (int k = 2; k * 1000.0 < FS / 2.0 - 500.0; ++k)
        harmoniques += puissanceRaie(p, k * 1000.0, n);
    return 10.0 * std::log10(harmoniques / puissanceRaie(p, 1000.0, n));
}

// The Drive that gives -20 dB THD on the 1 kHz sine (bisection; THD grows with Drive).
double driveA20dB(int style, double& thd)
{
    double bas = 0.0, haut = 100.0;
    if (thdDb(style, haut) < -20.0)
    {
        thd = thdDb(style, haut);
        return haut;
    }
    for (int i = 0; i < 18; ++i)
    {
        const double milieu = 0.5 * (bas + haut);
        (thdDb(style, milieu) < -20.0 ? bas : haut) = milieu;
    }
    thd = thdDb(style, haut);
    return haut;
}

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

} // namespace

int main(int argc, char** argv)
{
    const int puissance = argc > 1 ? std::atoi(argv[1]) : 17;
    const size_t n = size_t{1} << (puissance < 12 ? 12 : (puissance > 20 ? 20 : puissance));
    std::printf("FFT %zu points at 48 kHz, 7-term Blackman-Harris window\n", n);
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
