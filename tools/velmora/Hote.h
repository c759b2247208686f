#pragma once

#include "processor/VelmoraProcessor.h"

namespace velmora::cli
{

// Drives a processor the way a host does: layout for the channel count, then prepareToPlay.
void preparer(VelmoraProcessor& p, double frequence, int canaux, int tailleBloc);

} // namespace velmora::cli
