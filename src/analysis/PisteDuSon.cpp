/*
 * Sorts a passage into a profile row. The samples are reduced to a 10 ms peak envelope, local
 * maxima that rise sharply become onsets, and the way these fall decides whether the material is
 * percussive. That answer splits the choice in two branches, each reading the band shares already
 * measured; the first test that passes wins, so their order is part of the result.
 */
#include "analysis/PisteDuSon.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace saturateur
{
namespace
{

// Peak level (dB) of each full 10 ms window over the first one or two channels.
std::vector<double> enveloppe(const tolvren::Passage& passage, double sampleRate)
{
    const int w = static_cast<int>(std::max(1L, std::lround(0.01 * sampleRate)));
    const int canaux = std::min(passage.nbCanaux, 2);
    std::vector<double> e;
    if (passage.canaux == nullptr || canaux < 1 || passage.longueur <= 0)
        return e;
    const int n = passage.longueur / w;
    e.reserve(n);
    for (int k = 0; k < n; ++k)
    {
        float crete = 0.0f;
        if (!passage.efface)
            for (int c = 0; c < canaux; ++c)
            {
                const float* x = passage.canaux[c] + static_cast<size_t>(k) * w;
                for (int i = 0; i < w; ++i)
                    crete = std::max(crete, std::abs(x[i]));
            }
        // -200 is 20 log10(1e-10), so silent windows sit exactly at the floor and log10 never
        // receives zero.
        e.push_back(crete <= 1e-10 ? -200.0 : 20.0 * std::log10(static_cast<double>(crete)));
    }
    return e;
}

// Needs i >= 3, which the caller's loop guarantees, because the rise is taken from the lowest of
// the three windows before.
bool attaque(const std::vector<double>& e, int i)
{
    const int n = static_cast<int>(e.size());
    if (e[i] < -70.0)
        return false;
    // A tie with an earlier window disqualifies i, so a flat top yields one onset, at its first
    // window.
    for (int j = std::max(0, i - 5); j <= std::min(n - 1, i + 5); ++j)
        if (e[j] > e[i] || (j < i && e[j] == e[i]))
            return false;
    return e[i] - std::min({e[i - 3], e[i - 2], e[i - 1]}) >= 10.0;
}

} // namespace

bool estPercussif(const tolvren::Passage& passage, double sampleRate)
{
    const std::vector<double> e = enveloppe(passage, sampleRate);
    const int n = static_cast<int>(e.size());
    if (n < 4)
        return false;
    std::vector<int> attaques;
    for (int i = 3; i < n; ++i)
        if (attaque(e, i))
            attaques.push_back(i);
    if (attaques.empty())
        return false;

    double g = e[attaques[0]];
    for (const int s : attaques)
        g = std::max(g, e[s]);
    int comptees = 0, chutes = 0;
    for (const int s : attaques)
    {
        // Onsets more than 20 dB under the loudest are left out. The fall needs windows s to s +
        // 25, so an onset too near the end cannot be judged.
        if (e[s] < g - 20.0 || s + 25 >= n)
            continue;
        ++comptees;
        const double creux = *std::min_element(e.begin() + s, e.begin() + s + 26);
        if (creux <= e[s] - 12.0)
            ++chutes;
    }
    // The 60 % test in integers: with 5 counted onsets, 3 falls pass (15 >= 15) and 2 do not (10 <
    // 15).
    return comptees >= 3 && 5 * chutes >= 3 * comptees;
}

int pisteDuSon(const tolvren::Passage& passage, double sampleRate, const tolvren::Mesures& m)
{
    const auto& b = m.bandes;
    // As parts of the six-band total, -8 dB is about 16 % and -5 dB about 32 %.
    const bool aigus = b[5] > -8.0 || b[4] > -5.0;
    if (estPercussif(passage, sampleRate))
    {
        if (!m.bandesValides)
            return 5;
        if (std::max(b[0], b[1]) > -4.0)
            return 2;
        if (aigus)
            return 4;
        return 5;
    }
    if (!m.bandesValides)
        return 12;
    if (m.stereo && std::max(b[0], b[1]) > -14.0 && std::max(b[2], b[3]) > -16.0 &&
        std::max(b[4], b[5]) > -30.0)
        return 11;
    // Must precede the next test, which any b[0] above -3 would also pass, giving 6.
    if (b[0] > -3.0)
        return 7;
    if (std::max(b[0], b[1]) > -4.0)
        return 6;
    if (aigus)
        return 4;
    return 12;
}

} // namespace saturateur
