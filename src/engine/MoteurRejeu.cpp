#include "engine/BancsPaires.h"
#include "engine/Bornes.h"
#include "engine/Moteur.h"

#include <cmath>

namespace saturateur
{

using namespace bancs;

namespace
{

// The pair's filters over one stretch of history; Masque for a mono call.
template <bool Masque>
void rejouerEchantillons(Moteur::Paquets& p, const Masques& m, int q, const double* h) noexcept
{
    constexpr int P = Moteur::HPre * 2, E = Moteur::HEmphase * 2, D = Moteur::HDesemphase * 2,
                  C = Moteur::HCouleur * 2;
    const struct
    {
        int entree, f1, f2;
    } chaines[4] = {{P, BS::Pre, BS::NbFiltres},
                    {E, BS::Emphase1, BS::Emphase2},
                    {D, BS::Desemphase2, BS::Desemphase1},
                    {C, BS::Couleur1, BS::Couleur2}};
    for (const auto& ch : chaines)
    {
        alignas(32) double v[4] = {h[ch.entree], h[ch.entree + 1], h[ch.entree], h[ch.entree + 1]};
        if (m.paire[ch.f1][q])
            biquadPaire<Masque>(p, m, ch.f1, q, v);
        if (ch.f2 < BS::NbFiltres && m.paire[ch.f2][q])
            biquadPaire<Masque>(p, m, ch.f2, q, v);
    }
}

// The rule of the 32-sample cleaning on the pair's lanes: runaway or non-finite states are
// cleared, tiny ones flushed.
void nettoyerPaire(Moteur::Paquets& p, int q) noexcept
{
    for (auto& filtre : p.etats)
        for (int s = 2 * q; s < 2 * q + 2; ++s)
            for (int c = 0; c < 2; ++c)
            {
                double& a = filtre[0][s][c];
                double& b = filtre[1][s][c];
                const double fa = std::fabs(a), fb = std::fabs(b);
                const bool perdu = !(fa < SEUIL_EMBALLEMENT) || !(fb < SEUIL_EMBALLEMENT);
                a = perdu || fa < SEUIL_NUL ? 0.0 : a;
                b = perdu || fb < SEUIL_NUL ? 0.0 : b;
            }
}

} // namespace

// Audio thread, at a 32-sample boundary: pair q starts warming. Its states restart from zero
// at the start of its replay window (or at the start, which is then exact). Channel 1 is left
// alone in a mono call.
void Moteur::commencerRechauffe(int q, int nc) noexcept
{
    arreterRechauffe();
    for (auto& filtre : paquets.etats)
        for (auto& valeur : filtre)
            for (int s = 2 * q; s < 2 * q + 2; ++s)
                for (int c = 0; c < nc; ++c)
                    valeur[s][c] = 0.0;
    paireRechauffee = q;
    debutRechauffe = compteur;
    origineRejeu = positionRejeu = compteur > longueurRejeu[q] ? compteur - longueurRejeu[q] : 0;
    driveRejeu = driveConcu;
}

// Audio thread: the warming pair gets back the designs of the present drive.
void Moteur::arreterRechauffe() noexcept
{
    const int q = paireRechauffee;
    if (q < 0)
        return;
    if (driveRejeu != driveConcu)
    {
        concevoirDrive(2 * q, driveConcu);
        concevoirDrive(2 * q + 1, driveConcu);
    }
    paireRechauffee = -1;
}

// Audio thread, at the end of a slice (its history written, before the slice's cleaning):
// the warming pair's filters run over the history up to the running count `jusqua`, with the
// filter designs of the time, cleaned at every multiple of 32 as the running banks are. Only
// the replayed position decides what happens, so how the calls cut the replay changes nothing.
void Moteur::rejouer(int nc, std::int64_t jusqua) noexcept
{
    const int q = paireRechauffee;
    bool enMarche[NB_PAIRES] = {};
    enMarche[q] = true;
    const Masques masques(paquets, nc, enMarche);
    const std::int64_t nbDrives = static_cast<std::int64_t>(drivesConcus.size());
    const std::int64_t masque = longueurHistoire - 1;
    echantillonsRejoues += jusqua - positionRejeu;
    for (std::int64_t t = positionRejeu; t < jusqua; ++t)
    {
        if (t % TRANCHE == 0)
        {
            const double d = drivesConcus[static_cast<size_t>((t / TRANCHE) % nbDrives)];
            if (d != driveRejeu)
            {
                concevoirDrive(2 * q, d);
                concevoirDrive(2 * q + 1, d);
                driveRejeu = d;
            }
        }
        const double* h = histoire.data() + (t & masque) * (NbHistoires * 2);
        if (nc == 1)
            rejouerEchantillons<true>(paquets, masques, q, h);
        else
            rejouerEchantillons<false>(paquets, masques, q, h);
        if ((t + 1) % TRANCHE == 0)
            nettoyerPaire(paquets, q);
    }
    positionRejeu = jusqua;
}

} // namespace saturateur
