#include "FichierEtat.h"

#include "FichierSortie.h"
#include "Options.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace velmora::cli
{

juce::MemoryBlock lireEtat(const juce::File& fichier)
{
    const std::string chemin = fichier.getFullPathName().toStdString();
    const auto refus = [&](const std::string& raison)
    { return Erreur{"cannot read state file " + chemin + ": " + raison}; };

    struct stat st = {};
    if (::stat(chemin.c_str(), &st) != 0)
        throw refus(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw refus("not a regular file");
    if (st.st_size > TAILLE_MAX_ETAT)
        throw refus("larger than 1 MiB, not a state");

    juce::FileInputStream flux(fichier);
    if (flux.failedToOpen())
        throw refus(flux.getStatus().getErrorMessage().toStdString());
    // Bounded again while reading: the file may have grown since.
    juce::MemoryBlock etat;
    const auto lus = flux.readIntoMemoryBlock(etat, TAILLE_MAX_ETAT + 1);
    if (flux.getStatus().failed())
        throw refus(flux.getStatus().getErrorMessage().toStdString());
    if (static_cast<juce::int64>(lus) > TAILLE_MAX_ETAT)
        throw refus("larger than 1 MiB, not a state");
    return etat;
}

void ecrireEtat(const juce::File& fichier, const juce::MemoryBlock& etat)
{
    FichierSortie sortie(fichier, "state file");
    {
        auto flux = sortie.flux();
        flux->write(etat.getData(), etat.getSize());
    }
    sortie.terminer();
}

} // namespace velmora::cli
