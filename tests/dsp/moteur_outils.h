/*
 * Generates repeatable test signals, runs them through the engine and measures the result. The
 * signals go by value into rendre, which has the engine process them in place and hands them back
 * in a Rendu. rms and sonieK48 measure from debut up to but not including fin; that range must not
 * be empty, because both divide by its length.
 */
#pragma once

// Helpers shared by the engine tests: signals and block-wise rendering.
#include "engine/Moteur.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace essai
{

inline std::vector<float> sinus(size_t n, double f, double amplitude, double fs)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * f * static_cast<double>(i) / fs));
    return x;
}

// The seed fixes the sequence, so two calls with the same arguments return the same noise.
inline std::vector<float> bruit(size_t n, double amplitude, unsigned graine)
{
    std::mt19937 alea(graine);
    std::uniform_real_distribution<double> d(-amplitude, amplitude);
    std::vector<float> x(n);
    for (float& v : x)
        v = static_cast<float>(d(alea));
    return x;
}

// d stays empty for a mono render, while ajout has g's length in both cases.
struct Rendu
{
    std::vector<float> g, d, ajout;
};

// Runs the engine over whole signals in blocks of `bloc` samples (stereo when d is given).
inline Rendu rendre(saturateur::Moteur& m, std::vector<float> g, std::vector<float> d,
                    const saturateur::Reglages& r, int bloc)
{
    Rendu sortie;
    sortie.ajout.assign(g.size(), 0.0f);
    const bool stereo = !d.empty();
    for (size_t debut = 0; debut < g.size(); debut += static_cast<size_t>(bloc))
    {
        // The last block takes what is left: 1000 samples in blocks of 300 run as 300, 300, 300
        // and 100. A non-empty d must be at least as long as g.
        const int n = static_cast<int>(std::min(g.size() - debut, static_cast<size_t>(bloc)));
        float* canaux[2] = {g.data() + debut, stereo ? d.data() + debut : nullptr};
        m.traiter(canaux, stereo ? 2 : 1, n, r, sortie.ajout.data() + debut);
    }
    sortie.g = std::move(g);
    sortie.d = std::move(d);
    return sortie;
}

inline double rms(const std::vector<float>& x, size_t debut, size_t fin)
{
    double s = 0.0;
    for (size_t i = debut; i < fin; ++i)
        s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / static_cast<double>(fin - debut));
}

// ITU-R BS.1770 K-weighting at 48 kHz with the published coefficients; mean square.
inline double sonieK48(const std::vector<float>& x, size_t debut, size_t fin)
{
    const double b[2][3] = {{1.53512485958697, -2.69169618940638, 1.19839281085285},
                            {1.0, -2.0, 1.0}};
    const double a[2][2] = {{-1.69065929318241, 0.73248077421585},
                            {-1.99004745483398, 0.99007225036621}};
    double etat[2][2] = {};
    double somme = 0.0;
    // Filtering starts at sample 0 even when debut is later, so the filters' start-up transient
    // can be kept out of the average.
    for (size_t i = 0; i < fin; ++i)
    {
        double v = x[i];
        for (int e = 0; e < 2; ++e)
        {
            const double y = b[e][0] * v + etat[e][0];
            etat[e][0] = b[e][1] * v - a[e][0] * y + etat[e][1];
            etat[e][1] = b[e][2] * v - a[e][1] * y;
            // The first section's output feeds the second.
            v = y;
        }
        if (i >= debut)
            somme += v * v;
    }
    return somme / static_cast<double>(fin - debut);
}

} // namespace essai
