#pragma once

#include "processor/VelmoraProcessor.h"

#include <memory>

namespace velmora::cli
{

// Drives a processor the way a host does: layout for the channel count, then prepareToPlay.
void preparer(VelmoraProcessor& p, double frequence, int canaux, int tailleBloc);

// Destroys a processor on the message thread, where it was made.
struct DetruireSurLeFil
{
    void operator()(VelmoraProcessor* p) const noexcept;
};
using Processeur = std::unique_ptr<VelmoraProcessor, DetruireSurLeFil>;

// A processor off the link, made and prepared on the message thread from any thread, as a host
// does before its audio thread plays it. Throws Erreur.
Processeur nouveauProcesseur(double frequence, int canaux, int tailleBloc);

} // namespace velmora::cli
