/*
 * Measures the saturation of one setting by playing the passage through a private engine in blocks
 * of up to 4096 samples. The engine is prepared once and kept for all blocks, and its two energies
 * are read after the last one.
 */
#include "analysis/SaturationMesuree.h"

#include "engine/Moteur.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace saturateur
{

double saturationMesuree(const tolvren::Passage& passage, double sampleRate, int style,
                         double drive, double coupeBas)
{
    constexpr int BLOC = 4096;
    const int canaux = passage.nbCanaux >= 2 ? 2 : 1;

    auto moteur = std::make_unique<Moteur>(); // large object: keep it off the worker's stack
    moteur->mesureSeule = true;               // only the energies are read
    moteur->preparer(sampleRate, canaux, 4, 0);

    Reglages r;
    r.style = style;
    r.drive = static_cast<float>(drive);
    r.ton = 0.0f;
    r.caractere = 0.0f;
    r.coupeBas = static_cast<float>(coupeBas);
    r.mix = 100.0f;
    r.sortie = 0.0f;
    r.autoGain = false;

    std::vector<float> brouillon(static_cast<size_t>(BLOC) * canaux);
    // In mono the offset is 0 and both pointers name the same block; in stereo the second channel
    // starts 4096 floats further.
    float* const pointeurs[2] = {brouillon.data(), brouillon.data() + (canaux - 1) * BLOC};

    const bool lisible = passage.canaux != nullptr && passage.nbCanaux >= 1;
    for (int debut = 0; lisible && debut < passage.longueur; debut += BLOC)
    {
        const int n = std::min(BLOC, passage.longueur - debut);
        for (int c = 0; c < canaux; ++c)
        {
            // Refilled for every block, since the engine receives writable pointers to this
            // scratch buffer.
            if (passage.efface)
                std::fill_n(pointeurs[c], n, 0.0f);
            else
                std::copy_n(passage.canaux[c] + debut, n, pointeurs[c]);
        }
        moteur->traiter(pointeurs, canaux, n, r, nullptr);
    }

    const double ajout = moteur->energieAjout;
    const double sec = moteur->energieSec;
    // Both tests keep zero out of the division and the logarithm. An added energy of a thousandth
    // of the dry one gives -30.
    if (sec > 0.0 && ajout > 0.0)
        return 10.0 * std::log10(ajout / sec);
    return -200.0;
}

} // namespace saturateur
