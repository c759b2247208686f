/*
 * Plays part of an audio file through a fresh processor with an editor attached, then saves a
 * snapshot of the editor's screen as a PNG. Frames before the lead-in are read and dropped; the
 * lead-in and the wanted second are processed block by block, with the screen refreshed by hand at
 * the timer's pace. Both loops share one reading position that only moves forward.
 */
#include "ImageEcran.h"

#include "Chemins.h"
#include "Entree.h"
#include "FichierSortie.h"
#include "Hote.h"
#include "Options.h"

#include "editor/Ecran.h"

namespace velmora::cli
{
namespace
{
constexpr int BLOC = 512;
// Audio played before the second shown: enough for the meters' smoothing and held peaks.
constexpr double AVANT_SECONDES = 3.0;
// The editor's timer period: the screen takes its levels and rings once per tick.
constexpr double TICK_SECONDES = 0.033;
} // namespace

void ecrireImageEcran(const std::string& fichier, const juce::MemoryBlock& etat, juce::int64 debut,
                      const std::string& png)
{
    Entree entree(fichier);
    const double frequence = entree.frequence();
    const auto p = nouveauProcesseur(frequence, entree.canaux(), BLOC);
    p->setStateInformation(etat.getData(), static_cast<int>(etat.getSize()));
    // Declared after `p`, which it refers to, so it is destroyed first.
    VelmoraEditor editeur(*p);
    auto& ecran = *editeur.ecran;

    const auto parSeconde = static_cast<juce::int64>(frequence);
    // At 48000 Hz a `debut` of 480000 gives a start of 336000 and an end of 528000. A `debut` of
    // 48000 has less than three seconds before it, so the start is held at 0.
    const auto depart =
        std::max<juce::int64>(0, debut - static_cast<juce::int64>(AVANT_SECONDES * frequence));
    const auto fin = debut + parSeconde;
    const auto parTick = static_cast<juce::int64>(TICK_SECONDES * frequence);

    juce::AudioBuffer<float> bloc(entree.canaux(), BLOC);
    juce::MidiBuffer midi;
    juce::int64 position = 0, depuisTick = 0;
    while (position < depart)
    {
        const int n = static_cast<int>(std::min<juce::int64>(BLOC, depart - position));
        if (entree.lire(bloc, n) < n)
            break;
        position += n;
    }
    while (position < fin)
    {
        const int n = static_cast<int>(std::min<juce::int64>(BLOC, fin - position));
        const int lus = entree.lire(bloc, n);
        if (lus == 0)
            break;
        // A view of the same samples, only `lus` long, so a short last read does not send the
        // previous block's leftovers through the processor.
        juce::AudioBuffer<float> vue(bloc.getArrayOfWritePointers(), bloc.getNumChannels(), lus);
        p->processBlock(vue, midi);
        position += lus;
        depuisTick += lus;
        if (depuisTick >= parTick)
        {
            // The remainder is carried over. At 44100 Hz a tick is 1455 frames: the third block
            // reaches 1536, and 81 frames count towards the next tick.
            depuisTick -= parTick;
            ecran.actualiser();
        }
        if (lus < n)
            break;
    }
    ecran.actualiser();

    const auto image = ecran.createComponentSnapshot(ecran.getLocalBounds(), true, 1.0f);
    FichierSortie sortie(png, "picture");
    {
        auto flux = sortie.flux();
        if (!juce::PNGImageFormat().writeImageToStream(image, *flux))
        {
            // The stream is closed before sortie is asked for its own error; the general message
            // is reached only if verifier returns.
            flux.reset();
            sortie.verifier();
            throw Erreur{"cannot write the picture " + afficher(png)};
        }
    }
    sortie.terminer();
}

} // namespace velmora::cli
