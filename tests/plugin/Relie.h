#pragma once

#include "PairKestrova.h"
#include "processor/VelmoraProcessor.h"

namespace essai
{

// A stand-in analyser on the first port and a processor linked to it; the peer exists before
// the processor, so the first connection attempt succeeds.
struct Relie
{
    PairKestrova pair{portDeBase()};
    VelmoraProcessor p;
    std::shared_ptr<LienKestrova> lien = pair.attendreLien(p.reseau.identifiant, 5000);

    float valeur(const char* id) const { return p.parametres.getRawParameterValue(id)->load(); }
};

} // namespace essai
