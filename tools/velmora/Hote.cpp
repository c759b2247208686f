#include "Hote.h"

#include "Options.h"

namespace velmora::cli
{

void preparer(VelmoraProcessor& p, double frequence, int canaux, int tailleBloc)
{
    const auto jeu = canaux == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout agencement;
    agencement.inputBuses.add(jeu);
    agencement.outputBuses.add(jeu);
    if (!p.setBusesLayout(agencement))
        throw Erreur{"the processor refuses " + std::to_string(canaux) + " channels"};
    p.setRateAndBufferSizeDetails(frequence, tailleBloc);
    p.prepareToPlay(frequence, tailleBloc);
}

} // namespace velmora::cli
