#pragma once

// The reference setting of each style for speed and aliasing figures: the Drive that gives
// -20 dB THD on a -6 dBFS 1 kHz sine at 48 kHz, found on a fresh mono engine (auto gain off).
// Shared by the aliasing measurement and the side-by-side host benchmark. Offline, any thread.
#include "engine/Moteur.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace reference
{

inline constexpr double FS = 48000.0;

inline void fft(std::vector<std::complex<double>>& a)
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
        const std::complex<double> w =
            std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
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
inline std::vector<double> spectre(const std::vector<float>& x)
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
            w += A[k] * std::cos(2.0 * std::numbers::pi * k * static_cast<double>(i) /
                                 static_cast<double>(n));
        a[i] = w * x[i];
    }
    fft(a);
    std::vector<double> p(n / 2);
    for (size_t i = 0; i < n / 2; ++i)
        p[i] = std::norm(a[i]);
    return p;
}

// Power of the line at frequency f: the window's main lobe (+-8 bins) around its bin.
inline double puissanceRaie(const std::vector<double>& p, double f, size_t n)
{
    const long centre = std::lround(f * static_cast<double>(n) / FS);
    double s = 0.0;
    for (long i = centre - 8; i <= centre + 8; ++i)
        if (i >= 0 && i < static_cast<long>(p.size()))
            s += p[static_cast<size_t>(i)];
    return s;
}

// Renders a sine through a fresh engine (mono, auto gain off) and returns the last n samples.
inline std::vector<float> rendre(int style, double drive, double f, double amplitude, size_t n)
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
        x[i] = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * f * static_cast<double>(i) / FS));
    for (size_t debut = 0; debut < x.size(); debut += 512)
    {
        float* canaux[2] = {x.data() + debut, nullptr};
        const int bloc = static_cast<int>(std::min<size_t>(512, x.size() - debut));
        moteur.traiter(canaux, 1, bloc, r, nullptr);
    }
    return std::vector<float>(x.end() - static_cast<long>(n), x.end());
}

inline double thdDb(int style, double drive)
{
    const size_t n = 1 << 15;
    const std::vector<double> p =
        spectre(rendre(style, drive, 1000.0, std::pow(10.0, -6.0 / 20.0), n));
    double harmoniques = 0.0;
    for (int k = 2; k * 1000.0 < FS / 2.0 - 500.0; ++k)
        harmoniques += puissanceRaie(p, k * 1000.0, n);
    return 10.0 * std::log10(harmoniques / puissanceRaie(p, 1000.0, n));
}

// The Drive that gives -20 dB THD on the 1 kHz sine (bisection; THD grows with Drive), and
// the THD found there.
inline double driveA20dB(int style, double& thd)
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

} // namespace reference
