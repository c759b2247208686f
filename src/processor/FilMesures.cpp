/*
 * Turns the peaks and energies the audio thread gathers into decibel levels and sends them over
 * the network link. The audio thread raises or adds to shared atomics; each exchange with 0 reads
 * a value and restarts it in one step, so nothing added in between is lost. Stopping the thread
 * cuts the wait short, hence the second exit test.
 */
#include "processor/FilMesures.h"

#include "network/Objet.h"

#include <cmath>

namespace
{
// Peak level in dBFS, floored at -150 so that silence never gives minus infinity.
double niveauDb(float crete)
{
    return crete > 0.0f ? std::max(20.0f * std::log10(crete), -150.0f) : -150.0;
}
} // namespace

VelmoraProcessor::FilMesures::FilMesures(VelmoraProcessor& p)
    : juce::Thread("Velmora mesures"), processeur(p)
{
}

VelmoraProcessor::FilMesures::~FilMesures() = default;

void VelmoraProcessor::FilMesures::run()
{
    auto& p = processeur;
    while (!threadShouldExit())
    {
        wait(300);
        if (threadShouldExit())
            return;

        const double maintenant = juce::Time::getMillisecondCounterHiRes();
        // Taken every period, sent or not, so a message only ever covers the last 300 ms.
        const float pIn = p.creteEntree.exchange(0.0f);
        const float pOut = p.creteSortie.exchange(0.0f);
        const double eA = p.sommeAjout.exchange(0.0);
        const double eS = p.sommeSec.exchange(0.0);

        if (!p.reseau.connecte.load() || !(maintenant - p.dernierSonMs.load() < 1000.0) ||
            !(eS > 0.0))
            continue;

        // Energy ratio, so 10 and not 20 times the logarithm: eA = 0.01 and eS = 1 give -20 dB.
        // The test above rules out a zero divisor.
        const double saturation = eA > 1e-30 ? 10.0 * std::log10(eA / eS) : -150.0;
        p.reseau.envoyer(tolvren::reseau::objet({{"type", "mesures"},
                                                 {"entree", niveauDb(pIn)},
                                                 {"sortie", niveauDb(pOut)},
                                                 {"saturation", saturation},
                                                 {"gainAuto", p.gainAuto.load()}}));
    }
}
