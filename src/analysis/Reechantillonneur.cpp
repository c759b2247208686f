/*
 * Converts a stream by the ratio haut / bas without building the up-sampled signal. preparer
 * designs one low-pass, splits it into haut phases of 64 coefficients and clears the stream;
 * traiter then pushes each input into a history and computes the outputs it makes reachable. The
 * counters and the history carry over between calls, and until preparer has run traiter returns at
 * once.
 */
#include "analysis/Reechantillonneur.h"

#include "engine/Kaiser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tolvren
{
namespace
{

constexpr double BETA_KAISER = 7.85726;

} // namespace

void Reechantillonneur::preparer(int up, int down, int)
{
    haut = up;
    bas = down;
    taps = TAPS;
    const int L = haut;
    const int moitie = TAPS / 2 * L; // centre tap, 32 L

    // Low-pass prototype at the up-sampled rate, cut-off at the lower of the two Nyquists.
    const double fc = 0.5 * std::min(static_cast<double>(L) / bas, 1.0);
    // The extra tap makes the window symmetrical about the centre; the split below reads only
    // indices 0 to 64 L - 1.
    std::vector<double> prototype(static_cast<size_t>(TAPS) * L + 1);
    for (size_t i = 0; i < prototype.size(); ++i)
    {
        const double l = static_cast<double>(i) - moitie;
        const double x = l / L;
        const double sinc = std::abs(x) < 1e-12 ? 2.0 * fc
                                                : std::sin(2.0 * std::numbers::pi * fc * x) /
                                                      (std::numbers::pi * x);
        const double u = l / moitie;
        const double kaiser = saturateur::fenetreKaiser(BETA_KAISER, u);
        prototype[i] = sinc * kaiser;
    }

    // Polyphase split, reversed so that entry k multiplies the k-th oldest sample.
    table.assign(static_cast<size_t>(L) * TAPS, 0.0f);
    for (int p = 0; p < L; ++p)
    {
        // Each phase has its own sum, so dividing by it keeps a constant input at one level
        // whatever the phase.
        double somme = 0.0;
        for (int k = 0; k < TAPS; ++k)
            somme += prototype[p + static_cast<size_t>(L) * k];
        for (int k = 0; k < TAPS; ++k)
            table[static_cast<size_t>(p) * TAPS + k] =
                static_cast<float>(prototype[p + static_cast<size_t>(L) * (TAPS - 1 - k)] / somme);
    }

    // These zeros stand for the input before the stream, so output 0, due at input 32, already has
    // 64 samples to read.
    historique.assign(2 * TAPS, 0.0f);
    ecriture = 0;
    entres = 0;
    sortis = 0;
}

void Reechantillonneur::traiter(const float* entree, int n, std::vector<float>& sortie)
{
    if (n <= 0 || table.empty())
        return;
    for (int i = 0; i < n; ++i)
    {
        // With ecriture at 5 after the step, entries 5 to 68 hold the last 64 samples in order.
        historique[ecriture] = entree[i];
        historique[ecriture + TAPS] = entree[i];
        ecriture = (ecriture + 1) % TAPS;
        const std::int64_t dernier = entres++;

        // historique[ecriture] is now the oldest of the last 64 samples.
        while ((sortis * bas) / haut + TAPS / 2 <= dernier)
        {
            // With 147 / 160, output 1 lies at 160 / 147: input 1, phase 13, computed once input
            // 33 is in.
            const int phase = static_cast<int>((sortis * bas) % haut);
            const float* h = historique.data() + ecriture;
            const float* c = table.data() + static_cast<size_t>(phase) * TAPS;
            double y = 0.0;
            for (int k = 0; k < TAPS; ++k)
                y += static_cast<double>(h[k]) * c[k];
            sortie.push_back(static_cast<float>(y));
            ++sortis;
        }
    }
}

} // namespace tolvren
