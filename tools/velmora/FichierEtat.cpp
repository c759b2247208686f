/*
 * Loads a saved plug-in state into memory through FluxFichier, and returns it only once its size,
 * any read error and the processor's own test have been checked in turn.
 */
#include "FichierEtat.h"

#include "Chemins.h"
#include "FluxFichier.h"
#include "Options.h"

#include "processor/VelmoraProcessor.h"

namespace velmora::cli
{

juce::MemoryBlock lireEtat(const std::string& chemin)
{
    const auto refus = [&](const std::string& raison)
    { return Erreur{"cannot read state file " + afficher(chemin) + ": " + raison}; };

    FluxFichier flux(chemin, "state file ");
    if (flux.getTotalLength() > TAILLE_MAX_ETAT)
        throw refus("larger than 1 MiB, not a state");
    // Bounded again while reading: the file may have grown since.
    juce::MemoryBlock etat;
    // The extra byte requested tells a file of exactly 1048576 bytes, which passes, from one of
    // 1048577 or more, which is refused below.
    const auto lus = flux.readIntoMemoryBlock(etat, TAILLE_MAX_ETAT + 1);
    if (flux.etat().failed())
        throw refus(flux.etat().getErrorMessage().toStdString());
    if (static_cast<juce::int64>(lus) > TAILLE_MAX_ETAT)
        throw refus("larger than 1 MiB, not a state");
    if (!VelmoraProcessor::estUnEtat(etat.getData(), static_cast<int>(etat.getSize())))
        throw refus("not a Velmora state");
    return etat;
}

} // namespace velmora::cli
