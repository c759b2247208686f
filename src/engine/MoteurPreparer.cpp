/*
 * Sets up the engine for a sample rate and channel count: picks the oversampling factor, designs
 * the stages and the fixed filters, derives the latency and sizes the buffers. In preparer the
 * order matters: the factor fixes the stages, the stages the delay, and the delay the line
 * lengths. It ends in reinitialiser, which clears state in place without allocating. emballer
 * copies one style's filters from bancs into the packed arrays, so it must run again whenever that
 * bank changes.
 */
#include "engine/Moteur.h"

#include <cmath>
#include <numbers>

namespace saturateur
{

// Message thread (processor) or the auto-setting worker (its own engine). Allocates.
void Moteur::preparer(double sampleRate, int nbCanaux, int facteurDemande, int)
{
    // Index 0 is the stage next to the host rate; its K is the largest where the rate is lowest.
    static constexpr int K_ETAGES[4] = {44, 9, 6, 5};
    static constexpr double ATTENUATION[4] = {125.0, 130.0, 140.0, 145.0};

    // NaN fails the first test, so it falls back to 48000 like zero, negative and infinite rates.
    frequence = (sampleRate > 0.0 && std::isfinite(sampleRate)) ? sampleRate : 48000.0;
    canaux = nbCanaux < 1 ? 1 : (nbCanaux > 2 ? 2 : nbCanaux);
    // Only 1, 2 and 4 are taken as asked; any other request follows the rate: 16 at 44100, 8 at
    // 96000, 4 at 192000.
    if (facteurDemande == 1 || facteurDemande == 2 || facteurDemande == 4)
        facteur = facteurDemande;
    else
        facteur = frequence <= 50000.0 ? 16 : (frequence <= 100000.0 ? 8 : 4);
    nbEtages = 0;
    while ((1 << nbEtages) < facteur)
        ++nbEtages;

    etages.resize(static_cast<size_t>(nbEtages), Etage{});
    for (int i = 0; i < nbEtages; ++i)
        etages[static_cast<size_t>(i)].concevoir(K_ETAGES[i], ATTENUATION[i]);

    // Whole chain delay, up and down, in top-rate samples, padded to whole host samples.
    int total = 0;
    // One sample at stage i's upper rate is facteur >> (i + 1) top-rate samples. At 16x: 8 * 178 +
    // 4 * 38 + 2 * 26 + 22 = 1650.
    for (int i = 0; i < nbEtages; ++i)
        total += (facteur >> (i + 1)) * (4 * K_ETAGES[i] + 2);
    // 1650 leaves 2 over 16, so 14 are added and the latency is 1664 / 16 = 104 host samples. The
    // outer modulo keeps an exact multiple at 0.
    retardHaut = (facteur - total % facteur) % facteur;
    latence = (total + retardHaut) / facteur;
    if (latence < 2)
        latence = 1;
    // At 1x there are no stages: a real one-sample delay backs the latency of 1 set above, which
    // keeps the lines below from being empty.
    if (total + retardHaut == 0)
        retardHaut = facteur;

    for (int c = 0; c < 2; ++c)
    {
        retardSec[c].assign(static_cast<size_t>(latence), 0.0f);
        retardGrave[c].assign(static_cast<size_t>(latence), 0.0f);
        retardReference[c].assign(static_cast<size_t>(latence), 0.0f);
        retardHautLigne[c].assign(static_cast<size_t>(retardHaut > 1 ? retardHaut : 1), 0.0f);
        // The margin in front is where retarder builds the delayed block, so MARGE_HAUTE must be
        // at least retardHaut, which is at most 15.
        travail[c].assign(static_cast<size_t>(MARGE_HAUTE + facteur * TRANCHE), 0.0f);
    }

    const double fs = frequence;
    // Without a smoothing time both steps are 1, so values and crossfades arrive in one sample.
    // Otherwise the crossfade lasts 30 ms, 1440 samples at 48000.
    if (tempsLissage > 0.0)
    {
        coefLissage = 1.0 - std::exp(-1.0 / (tempsLissage * fs));
        pasFondu = 1.0 / std::fmax(0.03 * fs, 1.0);
    }
    else
    {
        coefLissage = 1.0;
        pasFondu = 1.0;
    }
    coefSonie = 1.0 - std::exp(-1.0 / (0.8 * fs));
    coefCorrection = 1.0 - std::exp(-1.0 / (0.15 * fs));
    coefContinu = 1.0 - std::exp(-2.0 * std::numbers::pi * 3.0 / fs);
    coefAttaque = 1.0 - std::exp(-1.0 / (0.01 * fs));
    coefRelache = 1.0 - std::exp(-1.0 / (0.08 * fs));

    const PonderationK k = ponderationK(fs);
    ponderation.etages[0] = k.plateau;
    ponderation.etages[1] = k.passeHaut;

    {
        // Second-order low-pass with Q = 1/sqrt(2) and unit gain at DC. The cutoff stays below
        // Nyquist at low rates: 18522 Hz at 44100, 20000 Hz from about 47.6 kHz up.
        const double f = std::fmin(0.42 * fs, 20000.0);
        const double w = 2.0 * std::numbers::pi * f / fs, cw = std::cos(w),
                     alpha = std::sin(w) / std::sqrt(2.0);
        const double b = (1.0 - cw) / (1.0 + alpha);
        passeBas.coefs = {b / 2.0, b, b / 2.0, -2.0 * cw / (1.0 + alpha),
                          (1.0 - alpha) / (1.0 + alpha)};
    }

    for (int style = 0; style < NB_STYLES; ++style)
    {
        BancStyle& banc = bancs[style];
        const Emphases e = emphasesDuStyle(style, fs);
        banc.filtres[BancStyle::Emphase1] = e.emphase1;
        banc.filtres[BancStyle::Emphase2] = e.emphase2;
        banc.filtres[BancStyle::Desemphase1] = inverse(e.emphase1);
        banc.filtres[BancStyle::Desemphase2] = inverse(e.emphase2);
        banc.actifEmphase1 = e.actif1;
        banc.actifEmphase2 = e.actif2;
        emballer(style);
    }

    pret = true;
    reinitialiser();
}

void Moteur::emballer(int style) noexcept
{
    const BancStyle& banc = bancs[style];
    // Listed in the order of the BancStyle filter indices, as f picks both the flag and the
    // filter; each emphasis flag serves twice, for the filter and its inverse.
    const bool actifs[BancStyle::NbFiltres] = {
        banc.actifPre,      banc.actifEmphase1, banc.actifEmphase2, banc.actifEmphase1,
        banc.actifEmphase2, banc.actifCouleur1, banc.actifCouleur2};
    for (int f = 0; f < BancStyle::NbFiltres; ++f)
    {
        // A filter that is off is the identity here: the packed code may run it anyway.
        const Biquad b = actifs[f] ? banc.filtres[f] : Biquad{};
        const double c[5] = {b.b0, b.b1, b.b2, b.a1, b.a2};
        for (int i = 0; i < 5; ++i)
            paquets.coefs[f][i][style][0] = paquets.coefs[f][i][style][1] = c[i];
        // A lane mask: all 64 bits set when on, none when off.
        paquets.actif[f][style][0] = paquets.actif[f][style][1] = actifs[f] ? -1LL : 0LL;
    }
}

// Back to silence: every state, delay line and position; settings jump on the next block.
void Moteur::reinitialiser() noexcept
{
    for (auto& filtre : paquets.etats)
        for (auto& valeur : filtre)
            for (auto& style : valeur)
                style[0] = style[1] = 0.0;
    for (auto& signal : ponderation.etats)
        for (auto& etage : signal)
            for (auto& valeur : etage)
                valeur[0] = valeur[1] = 0.0;
    for (auto& section : passeBas.etats)
        for (auto& valeur : section)
            for (auto& signal : valeur)
                signal[0] = signal[1] = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        ic1[c] = ic2[c] = etatTon[c] = continu[c] = niveau[c] = 0.0;
        for (auto* ligne : {&retardSec[c], &retardGrave[c], &retardReference[c],
                            &retardHautLigne[c], &travail[c]})
            for (float& v : *ligne)
                v = 0.0f;
    }
    for (Etage& e : etages)
        e.remettreAZero();
    // Needed after a new preparation too: a position kept from longer lines could lie past the end
    // of shorter ones.
    posRetard = posHaut = 0;
    compteur = 0;
    for (int slot = 0; slot < 2; ++slot)
        for (int c = 0; c < 2; ++c)
        {
            // A full phase makes courbeBit sample its first input at once instead of holding the
            // cleared value: with a ratio of 0.25, 1.25 wraps to 0.25.
            phaseBit[slot][c] = 1.0;
            biaisAvant[slot][c] = 0.0f;
            tenueBit[slot][c] = 0.0f;
        }
    gainTon = gainTonAvant = 1.0;
    sonieSeche = sonieHumide = correctionDb = gainAutoDb = 0.0;
    fondu = 1.0;
    enMouvement = false;
    aligner = true;
    driveConcu = -1.0;
    coupeConcue = -1.0;
    tonConcu = -1e9;
    for (int slot = 0; slot < 2; ++slot)
    {
        driveCache[slot] = -1.0;
        styleCache[slot] = -1;
    }
    memo = Memo{};
    // No style is -1, so constantes recomputes its kept constants on the next slice.
    for (auto& slot : styleDernieresConstantes)
        slot[0] = slot[1] = -1;
    premiereTranche = true;
    reglagesTenus = 0;
    energieAjout = energieSec = 0.0;
}

} // namespace saturateur
