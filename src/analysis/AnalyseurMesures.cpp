#include "analysis/Analyseur.h"
#include "engine/Vectoriel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolvren
{
namespace
{

constexpr double MOINS_INFINI = -std::numeric_limits<double>::infinity();

double sonieDuBloc(double z)
{
    return 10.0 * std::log10(std::max(z, PLANCHER)) - 0.691;
}

// 10 log10 of a ratio raised to at least PLANCHER; 0 / 0 stays NaN.
double part(double numerateur, double denominateur)
{
    const double r = numerateur / denominateur;
    if (std::isnan(r))
        return r;
    return 10.0 * std::log10(std::max(r, PLANCHER));
}

double auMoins(double v, double plancher)
{
    return v > plancher ? v : plancher; // NaN gives the floor
}

double centile(const std::vector<double>& tries, double q)
{
    const double pos = q * static_cast<double>(tries.size() - 1);
    const auto bas = static_cast<size_t>(std::floor(pos));
    const auto haut = static_cast<size_t>(std::ceil(pos));
    return tries[bas] + (tries[haut] - tries[bas]) * (pos - static_cast<double>(bas));
}

// One radix-2 group: (a, b) <- (a + w b, a - w b) with w = c + i s, for n pairs.
VELMORA_CLONES
void papillons(double* __restrict ar, double* __restrict ai, double* __restrict br,
               double* __restrict bi, const double* __restrict c, const double* __restrict s,
               size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
    {
        const double tr = br[i] * c[i] - bi[i] * s[i];
        const double ti = br[i] * s[i] + bi[i] * c[i];
        br[i] = ar[i] - tr;
        bi[i] = ai[i] - ti;
        ar[i] += tr;
        ai[i] += ti;
    }
}

constexpr double BANDES[6][2] = {{20.0, 60.0},    {60.0, 150.0},    {150.0, 400.0},
                                 {400.0, 2000.0}, {2000.0, 6000.0}, {6000.0, 14000.0}};

} // namespace

void Analyseur::fft(std::vector<double>& x, std::vector<double>& y) const
{
    const size_t taille = x.size();
    if (taille < 2 || y.size() < taille || (taille & (taille - 1)) != 0 || taille > cosinus.size())
        return;
    for (size_t i = 1, j = 0; i < taille; ++i)
    {
        size_t bit = taille >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap(x[i], x[j]);
            std::swap(y[i], y[j]);
        }
    }
    // Stage by stage, each group of butterflies along contiguous memory (the same operations
    // on each pair as any other order, hence the same bits, in vector registers).
    for (size_t n = 1; n < taille; n *= 2)
        for (size_t e = 0; e < taille; e += 2 * n)
            papillons(x.data() + e, y.data() + e, x.data() + e + n, y.data() + e + n,
                      cosinus.data() + n - 1, sinus.data() + n - 1, n);
}

std::pair<double, std::vector<int>> Analyseur::gating(const std::vector<double>& blocs,
                                                      double porteRelative) const
{
    std::vector<int> absolus;
    double somme = 0.0;
    for (size_t i = 0; i < blocs.size(); ++i)
        if (sonieDuBloc(blocs[i]) > -70.0)
        {
            absolus.push_back(static_cast<int>(i));
            somme += blocs[i];
        }
    if (absolus.empty())
        return {MOINS_INFINI, {}};
    const double l1 = sonieDuBloc(somme / static_cast<double>(absolus.size()));

    std::vector<int> gardes;
    double sommeGardes = 0.0;
    for (const int i : absolus)
        if (sonieDuBloc(blocs[i]) > l1 + porteRelative)
        {
            gardes.push_back(i);
            sommeGardes += blocs[i];
        }
    if (gardes.empty())
        return {l1, std::move(absolus)};
    return {sonieDuBloc(sommeGardes / static_cast<double>(gardes.size())), std::move(gardes)};
}

Mesures Analyseur::mesures() const
{
    Mesures m;
    m.duree = static_cast<double>(compte) / frequenceAnalyse;
    m.stereo = canaux == 2 && sommeCote2 / std::max(sommeMilieu2, PLANCHER) >= 1e-7;
    m.largeur = m.stereo ? part(sommeCote2, sommeMilieu2) : MOINS_INFINI;
    m.correlation = canaux == 2 ? sommeGD / std::sqrt(std::max(sommeG2 * sommeD2, PLANCHER)) : 1.0;

    m.integree = gating(blocsMomentanes, -10.0).first;

    const std::vector<int> gardes = gating(blocsCourts, -20.0).second;
    if (gardes.size() < 5)
        m.lra = std::numeric_limits<double>::quiet_NaN();
    else
    {
        std::vector<double> sonies;
        sonies.reserve(gardes.size());
        for (const int i : gardes)
            sonies.push_back(sonieDuBloc(blocsCourts[i]));
        std::sort(sonies.begin(), sonies.end());
        m.lra = centile(sonies, 0.95) - centile(sonies, 0.10);
    }

    m.courtTerme = blocsCourts.empty() ? MOINS_INFINI : sonieDuBloc(blocsCourts.back());
    m.momentanee = blocsMomentanes.empty() ? MOINS_INFINI : sonieDuBloc(blocsMomentanes.back());
    m.crete = 20.0 * std::log10(std::max(crete, PLANCHER));
    m.plr = m.crete - m.integree;

    m.stereoGraves = -40.0;
    if (trames > 0)
    {
        const int N = tailleFft;
        const double fs = frequenceAnalyse;
        const auto casier = [&](double f)
        { return static_cast<int>(std::floor(f * N / fs + 0.5)); };
        const auto debut = [&](double f) { return std::max(1, casier(f)); };
        const auto fin = [&](double f) { return std::min(N / 2 - 1, casier(f)); };
        const double t = static_cast<double>(trames);
        const auto somme = [&](const std::vector<double>& p, int de, int a)
        {
            double s = 0.0;
            for (int k = de; k <= a; ++k)
                s += p[k] / t;
            return s;
        };
        const bool deux = canaux == 2;

        double energies[6];
        double total = 0.0;
        for (int b = 0; b < 6; ++b)
        {
            energies[b] = somme(puissanceMilieu, debut(BANDES[b][0]), fin(BANDES[b][1]));
            total += energies[b];
        }
        m.bandesValides = total > 0.0;
        for (int b = 0; b < 6; ++b)
            m.bandes[b] = auMoins(part(energies[b], total), -40.0);

        double tout = somme(puissanceMilieu, 0, N / 2 - 1);
        if (deux)
            tout += somme(puissanceCote, 0, N / 2 - 1);
        m.spectreValide = tout > 0.0;

        if (deux)
        {
            const int de = debut(BANDES[0][0]), a = fin(BANDES[1][1]);
            m.stereoGraves = part(somme(puissanceCote, de, a),
                                  std::max(somme(puissanceMilieu, de, a), PLANCHER));
            for (int b = 0; b < 6; ++b)
            {
                const int d = debut(BANDES[b][0]), f = fin(BANDES[b][1]);
                m.stereoBandes[b] = auMoins(
                    part(somme(puissanceCote, d, f), std::max(somme(puissanceMilieu, d, f), 1e-30)),
                    -60.0);
            }
            m.stereoBandesValides = m.bandesValides;
        }

        const auto partDe = [&](int de, int a)
        {
            double s = somme(puissanceMilieu, de, a);
            if (deux)
                s += somme(puissanceCote, de, a);
            return part(s, tout);
        };
        m.partBasMedium = partDe(debut(200.0), fin(500.0));
        m.partPresence = partDe(debut(BANDES[4][0]), fin(5000.0));
    }

    m.valide = !blocsMomentanes.empty() && std::isfinite(m.integree);
    return m;
}

} // namespace tolvren
