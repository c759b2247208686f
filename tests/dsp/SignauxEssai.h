#pragma once

// Small generated recordings for the analysis and auto-setting tests.

#include "analysis/Passage.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>
#include <vector>

namespace essai
{

// Owns the samples of a test recording and hands out a Passage over them.
struct Enregistrement
{
    std::vector<std::vector<float>> canaux;
    bool efface = false;

    tolvren::Passage passage() const
    {
        pointeurs.clear();
        for (const auto& c : canaux)
            pointeurs.push_back(c.data());
        return {pointeurs.data(), static_cast<int>(canaux.size()),
                canaux.empty() ? 0 : static_cast<int>(canaux[0].size()), efface};
    }

    mutable std::vector<const float*> pointeurs = {}; // filled by passage()
};

inline Enregistrement silence(double fs, double secondes, int nbCanaux = 2)
{
    return {std::vector<std::vector<float>>(
        nbCanaux, std::vector<float>(static_cast<size_t>(fs * secondes), 0.0f))};
}

// Decaying sine bursts ("hits"): the k-th starts at debut + k * periode seconds, at the given
// amplitude, and decays with time constant tau (seconds).
inline Enregistrement coups(double fs, double secondes, int nbCoups, double frequence, double tau,
                            double amplitude = 0.9, int nbCanaux = 2, double debut = 0.25,
                            double periode = 0.5)
{
    std::vector<float> x(static_cast<size_t>(fs * secondes), 0.0f);
    for (int k = 0; k < nbCoups; ++k)
    {
        const auto depart = static_cast<size_t>(std::llround((debut + k * periode) * fs));
        for (size_t i = depart; i < x.size(); ++i)
        {
            const double t = static_cast<double>(i - depart) / fs;
            x[i] += static_cast<float>(amplitude * std::exp(-t / tau) *
                                       std::sin(2.0 * std::numbers::pi * frequence * t));
        }
    }
    return {std::vector<std::vector<float>>(nbCanaux, x)};
}

// Steady tones (frequency in Hz, amplitude) on every channel.
inline Enregistrement tons(double fs, double secondes,
                           std::initializer_list<std::pair<double, double>> liste, int nbCanaux = 2)
{
    std::vector<float> x(static_cast<size_t>(fs * secondes), 0.0f);
    for (size_t i = 0; i < x.size(); ++i)
    {
        double v = 0.0;
        for (const auto& [f, a] : liste)
            v += a * std::sin(2.0 * std::numbers::pi * f * static_cast<double>(i) / fs);
        x[i] = static_cast<float>(v);
    }
    return {std::vector<std::vector<float>>(nbCanaux, x)};
}

} // namespace essai
