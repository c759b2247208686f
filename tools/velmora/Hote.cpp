/*
 * Builds, prepares and destroys processors through the message thread, whichever thread asks.
 * nouveauProcesseur sends construction and preparation there as one job, and the deleter of the
 * pointer it returns sends the destruction the same way.
 */
#include "Hote.h"

#include "FilDesMessages.h"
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

void DetruireSurLeFil::operator()(VelmoraProcessor* p) const noexcept
{
    try
    {
        surLeFilDesMessages([p] { delete p; });
    }
    catch (...)
    {
        // The message thread could not be reached: no timer of it can run any more either.
        delete p;
    }
}

Processeur nouveauProcesseur(double frequence, int canaux, int tailleBloc)
{
    Processeur p;
    surLeFilDesMessages(
        [&]
        {
            // `p` owns the processor before preparer runs, so one that refuses its layout is still
            // destroyed, by the same deleter.
            p.reset(new VelmoraProcessor(VelmoraProcessor::Lien::Aucun));
            preparer(*p, frequence, canaux, tailleBloc);
        });
    return p;
}

} // namespace velmora::cli
