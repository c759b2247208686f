#include "analysis/Analyseur.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace tolvren
{
namespace
{

int arrondi(double x)
{
    return static_cast<int>(std::floor(x + 0.5));
}

} // namespace

void Analyseur::preparer(double sampleRate, int nbCanaux)
{
    const double r = (sampleRate > 0.0 && std::isfinite(sampleRate)) ? sampleRate : 48000.0;
    frequenceDemandee = r;
    canaux = nbCanaux >= 2 ? 2 : 1;

    // Analysis rate: the power-of-two multiple of 48 kHz nearest to r, reached by resampling
    // when r is a whole number of hertz and the ratio stays small.
    const long k = std::clamp(std::lround(std::log2(r / 48000.0)), -2L, 2L);
    const double cibleFrequence = 48000.0 * std::pow(2.0, static_cast<double>(k));
    frequenceAnalyse = r;
    reechantillonner = false;
    if (std::abs(r - cibleFrequence) > 0.5 && std::abs(r - std::lround(r)) < 1e-6)
    {
        const long cibleEntiere = std::lround(cibleFrequence);
        const long source = std::lround(r);
        const long g = std::gcd(cibleEntiere, source);
        const long haut = cibleEntiere / g;
        const long bas = source / g;
        if (haut <= 1024 && bas <= 1024)
        {
            for (auto& reechantillonneur : reechantillonneurs)
                reechantillonneur.preparer(static_cast<int>(haut), static_cast<int>(bas), 0);
            reechantillonner = true;
            frequenceAnalyse = cibleFrequence;
        }
    }
    const double fs = frequenceAnalyse;

    // At 48 kHz the standard's published coefficients as they are.
    ponderation = std::abs(fs - 48000.0) < 0.5 ? saturateur::ponderationKPubliee48k()
                                               : saturateur::ponderationK(fs);

    blocMomentane = arrondi(0.4 * fs);
    pasMomentane = arrondi(0.25 * blocMomentane);
    blocCourt = arrondi(3.0 * fs);
    pasCourt = arrondi(0.34 * blocCourt);
    for (auto& a : anneaux)
        a.assign(static_cast<size_t>(blocCourt), 0.0f);
    blocsMomentanes.reserve(40000);
    blocsCourts.reserve(4000);

    const long j = std::clamp(std::lround(std::log2(fs / 48000.0)), -2L, 3L);
    tailleFft = static_cast<int>(4096.0 * std::pow(2.0, static_cast<double>(j)));
    const int N = tailleFft;
    fenetre.resize(N);
    for (int i = 0; i < N; ++i)
        fenetre[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (N - 1)));
    cosinus.assign(N, 0.0);
    sinus.assign(N, 0.0);
    for (int n = 1; n < N; n *= 2)
        for (int i = 0; i < n; ++i)
        {
            cosinus[n - 1 + i] = std::cos(-std::numbers::pi * i / n);
            sinus[n - 1 + i] = std::sin(-std::numbers::pi * i / n);
        }
    re.assign(N, 0.0);
    im.assign(N, 0.0);
    anneauMilieu.resize(N);
    anneauCote.resize(N);
    puissanceMilieu.resize(N / 2);
    puissanceCote.resize(N / 2);

    effacer();
}

void Analyseur::effacer()
{
    for (int c = 0; c < 2; ++c)
    {
        for (auto& etage : etatsPonderation[c])
            etage[0] = etage[1] = 0.0;
        std::fill(anneaux[c].begin(), anneaux[c].end(), 0.0f);
        std::fill(std::begin(histoire[c]), std::end(histoire[c]), 0.0f);
        reechantillonnes[c].clear(); // the resamplers were reset by their own preparer
    }
    indexAnneau = 0;
    blocsMomentanes.clear();
    blocsCourts.clear();
    crete = 0.0;
    sommeMilieu2 = sommeCote2 = sommeGD = sommeG2 = sommeD2 = 0.0;
    std::fill(anneauMilieu.begin(), anneauMilieu.end(), 0.0f);
    std::fill(anneauCote.begin(), anneauCote.end(), 0.0f);
    std::fill(puissanceMilieu.begin(), puissanceMilieu.end(), 0.0);
    std::fill(puissanceCote.begin(), puissanceCote.end(), 0.0);
    indexSpectre = 0;
    trames = 0;
    compte = 0;
}

void Analyseur::ajouter(const float* premier, const float* second, int n)
{
    if (n <= 0 || premier == nullptr)
        return;
    if (canaux < 2 || second == nullptr)
        second = premier;
    if (!reechantillonner)
    {
        ajouterInterne(premier, second, n);
        return;
    }
    reechantillonnes[0].clear();
    reechantillonneurs[0].traiter(premier, n, reechantillonnes[0]);
    if (canaux < 2)
    {
        const float* r = reechantillonnes[0].data();
        ajouterInterne(r, r, static_cast<int>(reechantillonnes[0].size()));
        return;
    }
    // Both resamplers always see the same number of samples, so their outputs line up.
    reechantillonnes[1].clear();
    reechantillonneurs[1].traiter(second, n, reechantillonnes[1]);
    ajouterInterne(reechantillonnes[0].data(), reechantillonnes[1].data(),
                   static_cast<int>(reechantillonnes[0].size()));
}

double Analyseur::moyenneCarree(int longueur) const
{
    double total = 0.0;
    for (int c = 0; c < canaux; ++c)
    {
        const std::vector<float>& a = anneaux[c];
        double somme = 0.0;
        for (int i = 1; i <= longueur; ++i)
        {
            int pos = indexAnneau - i;
            if (pos < 0)
                pos += blocCourt;
            const double y = a[pos];
            somme += y * y;
        }
        total += somme / longueur;
    }
    return total;
}

void Analyseur::ajouterInterne(const float* gauche, const float* droite, int n)
{
    const float* entrees[2] = {gauche, canaux == 2 ? droite : gauche};
    const int N = tailleFft;
    for (int i = 0; i < n; ++i)
    {
        const double L = entrees[0][i];
        const double R = entrees[1][i];
        const double milieu = (L + R) / 2.0;
        const double cote = (L - R) / 2.0;
        sommeMilieu2 += milieu * milieu;
        sommeCote2 += cote * cote;
        sommeGD += L * R;
        sommeG2 += L * L;
        sommeD2 += R * R;

        for (int c = 0; c < canaux; ++c)
        {
            double(&e)[2][2] = etatsPonderation[c];
            const double p = static_cast<float>(
                saturateur::pasBiquad(ponderation.plateau, e[0][0], e[0][1], entrees[c][i]));
            anneaux[c][indexAnneau] = static_cast<float>(
                saturateur::pasBiquad(ponderation.passeHaut, e[1][0], e[1][1], p));
        }
        indexAnneau = (indexAnneau + 1) % blocCourt;

        // Peak: Catmull-Rom between the two middle samples of the last four.
        for (int c = 0; c < canaux; ++c)
        {
            float* h = histoire[c];
            h[0] = h[1];
            h[1] = h[2];
            h[2] = h[3];
            h[3] = entrees[c][i];
            if (compte >= 3)
            {
                const double p0 = h[0], p1 = h[1], p2 = h[2], p3 = h[3];
                double m = std::abs(p1);
                for (const double t : {0.25, 0.5, 0.75})
                {
                    const double v = 0.5 * (2.0 * p1 + (p2 - p0) * t +
                                            (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) * t * t +
                                            (-p0 + 3.0 * p1 - 3.0 * p2 + p3) * t * t * t);
                    m = std::max(m, std::abs(v));
                }
                crete = std::max(crete, m);
            }
        }

        anneauMilieu[indexSpectre] = static_cast<float>(milieu);
        anneauCote[indexSpectre] = static_cast<float>(cote);
        indexSpectre = (indexSpectre + 1) % N;

        const std::int64_t c = ++compte;
        if (c >= blocMomentane && (c - blocMomentane) % pasMomentane == 0)
            blocsMomentanes.push_back(moyenneCarree(blocMomentane));
        if (c >= blocCourt && (c - blocCourt) % pasCourt == 0)
            blocsCourts.push_back(moyenneCarree(blocCourt));
        if (c >= N && (c - N) % (N / 2) == 0)
            trameSpectre();
    }
}

void Analyseur::trameSpectre()
{
    const int N = tailleFft;
    for (int canal = 0; canal < canaux; ++canal)
    {
        const std::vector<float>& anneau = canal == 0 ? anneauMilieu : anneauCote;
        // Oldest sample first: from the write index to the end of the ring, then its start.
        const int avantTour = N - indexSpectre;
        for (int i = 0; i < avantTour; ++i)
            re[i] = static_cast<double>(fenetre[i]) * anneau[indexSpectre + i];
        for (int i = avantTour; i < N; ++i)
            re[i] = static_cast<double>(fenetre[i]) * anneau[i - avantTour];
        std::fill(im.begin(), im.end(), 0.0);
        fft(re, im);
        std::vector<double>& puissance = canal == 0 ? puissanceMilieu : puissanceCote;
        for (int k = 0; k < N / 2; ++k)
            puissance[k] += re[k] * re[k] + im[k] * im[k];
    }
    ++trames;
}

} // namespace tolvren
