#include "editor/Harmoniques.h"

#include <cmath>

namespace saturateur
{

Harmoniques analyserHarmoniques(const Forme& f, double amplitude)
{
    constexpr int N = 512;
    constexpr double DEUX_PI = 6.283185307179586476925;
    double y[N];
    for (int i = 0; i < N; ++i)
        y[i] = courbe(f, amplitude * std::sin(DEUX_PI * (i + 0.5) / N));

    double a[11] = {};
    for (int h = 1; h <= 10; ++h)
    {
        double s = 0.0, c = 0.0;
        for (int i = 0; i < N; ++i)
        {
            const double phase = DEUX_PI * h * (i + 0.5) / N;
            s += y[i] * std::sin(phase);
            c += y[i] * std::cos(phase);
        }
        a[h] = 2.0 * std::sqrt(s * s + c * c) / N;
    }

    Harmoniques r;
    const double a1 = std::max(a[1], 1e-12);
    double somme = 0.0;
    for (int h = 2; h <= 10; ++h)
    {
        r.niveaux[(size_t)h] = (float)std::max(20.0 * std::log10(a[h] / a1 + 1e-12), -100.0);
        somme += a[h] * a[h];
    }
    r.thd = (float)(100.0 * std::sqrt(somme) / a1);
    return r;
}

} // namespace saturateur
