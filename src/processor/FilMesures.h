#pragma once

#include "processor/VelmoraProcessor.h"

// "Velmora mesures": every 300 ms takes the peaks and energies of the period from the meter
// block and, while the analyser is linked and sound was heard in the last second, sends them as
// one "mesures" message. It owns no state between periods.
class VelmoraProcessor::FilMesures : public juce::Thread
{
public:
    explicit FilMesures(VelmoraProcessor& p);
    ~FilMesures() override;

    void run() override;

    VelmoraProcessor& processeur;
};
