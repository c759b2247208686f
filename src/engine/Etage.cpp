#include "Moteur.h"

#include <cmath>

namespace saturateur
{

namespace
{

// Zeroth-order modified Bessel function of the first kind, power series.
double besselI0(double x)
{
    double terme = 1.0, somme = 1.0;
    for (int m = 2; m < 120; m += 2)
    {
        const double r = x / m;
        terme *= r * r;
        somme += terme;
        if (terme < somme * 1e-17)
            break;
    }
    return somme;
}

} // namespace

void Moteur::Etage::concevoir(int demiLongueur, double attenuationDb)
{
    k = demiLongueur;
    const int nbPrises = 4 * k + 3;
    const int centre = 2 * k + 1;
    const double beta = 0.1102 * (attenuationDb - 8.7);
    const double i0Beta = besselI0(beta);
    const double pi = 3.14159265358979323846;

    std::vector<double> h(static_cast<size_t>(nbPrises), 0.0);
    h[static_cast<size_t>(centre)] = 0.5;
    for (int j = 0; j < nbPrises; ++j)
    {
        if (j == centre || ((j - centre) % 2) == 0)
            continue;
        const double t = static_cast<double>(j - centre) / centre;
        const double theta = (j - centre) * pi / 2.0;
        const double fenetre = besselI0(beta * std::sqrt(std::fmax(0.0, 1.0 - t * t))) / i0Beta;
        h[static_cast<size_t>(j)] = (std::sin(theta) / theta) * 0.5 * fenetre;
    }
    // The even-index taps sum to 0.5 exactly: DC gain 1.
    double somme = 0.0;
    for (int j = 0; j < nbPrises; j += 2)
        somme += h[static_cast<size_t>(j)];
    const double normalisation = 0.5 / somme;
    for (int j = 0; j < nbPrises; j += 2)
        h[static_cast<size_t>(j)] *= normalisation;

    coefs.assign(static_cast<size_t>(k + 1), 0.0f);
    for (int m = 0; m <= k; ++m)
        coefs[static_cast<size_t>(m)] = static_cast<float>(2.0 * h[static_cast<size_t>(2 * m)]);

    for (Etat& e : etats)
    {
        e.montee.assign(static_cast<size_t>(4 * k + 4), 0.0f);
        e.descente.assign(static_cast<size_t>(4 * k + 4), 0.0f);
        e.impaires.assign(static_cast<size_t>(2 * k + 4), 0.0f);
        e.posMontee = e.posDescente = e.posImpaire = 0;
    }
}

void Moteur::Etage::remettreAZero() noexcept
{
    for (Etat& e : etats)
    {
        for (float& v : e.montee)
            v = 0.0f;
        for (float& v : e.descente)
            v = 0.0f;
        for (float& v : e.impaires)
            v = 0.0f;
        e.posMontee = e.posDescente = e.posImpaire = 0;
    }
}

void Moteur::Etage::monter(int canal, const float* entree, float* sortie, int n) noexcept
{
    Etat& e = etats[canal];
    const int L = 2 * k + 2;
    float* b = e.montee.data();
    const float* c = coefs.data();
    int p = e.posMontee;
    for (int i = 0; i < n; ++i)
    {
        const float x = entree[i];
        b[p] = x;
        b[p + L] = x;
        float somme = 0.0f;
        for (int m = 0; m <= k; ++m)
            somme += c[m] * (b[p + L - m] + b[p + 1 + m]);
        sortie[2 * i] = somme;
        sortie[2 * i + 1] = b[p + L - k];
        if (++p == L)
            p = 0;
    }
    e.posMontee = p;
}

void Moteur::Etage::descendre(int canal, const float* entree, float* sortie, int n) noexcept
{
    Etat& e = etats[canal];
    const int L = 2 * k + 2;
    const int M = k + 2;
    float* b = e.descente.data();
    float* d = e.impaires.data();
    const float* c = coefs.data();
    int p = e.posDescente;
    int q = e.posImpaire;
    for (int i = 0; i < n; ++i)
    {
        const float paire = entree[2 * i];
        const float impaire = entree[2 * i + 1];
        b[p] = paire;
        b[p + L] = paire;
        float somme = 0.0f;
        for (int m = 0; m <= k; ++m)
            somme += c[m] * (b[p + L - m] + b[p + 1 + m]);
        sortie[i] = (somme + d[q + 1]) * 0.5f;
        d[q] = impaire;
        d[q + M] = impaire;
        if (++p == L)
            p = 0;
        if (++q == M)
            q = 0;
    }
    e.posDescente = p;
    e.posImpaire = q;
}

} // namespace saturateur
