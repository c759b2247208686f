#include "Cadre.h"

#include "processor/Parametres.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace velmora::fuzz
{
namespace
{
struct Monde
{
    juce::ScopedJuceInitialiser_GUI framework;
    std::array<std::unique_ptr<VelmoraProcessor>, 2> processeurs;
    juce::MemoryBlock neuf;
};

Monde* monde = nullptr;

// At exit the processors' threads are stopped; the framework itself is left to the process's
// end, since some of its own statics are gone by the time this runs.
void detruire()
{
    for (auto& p : monde->processeurs)
        p.reset();
}

Monde& leMonde()
{
    if (monde == nullptr)
    {
        monde = new Monde();
        VelmoraProcessor p(VelmoraProcessor::Lien::Aucun);
        p.getStateInformation(monde->neuf);
        std::atexit(detruire);
    }
    return *monde;
}
} // namespace

VelmoraProcessor& processeur(int index)
{
    auto& m = leMonde();
    auto& p = m.processeurs.at(static_cast<size_t>(index));
    if (p == nullptr)
        p = std::make_unique<VelmoraProcessor>(VelmoraProcessor::Lien::Aucun);
    return *p;
}

const juce::MemoryBlock& etatNeuf()
{
    return leMonde().neuf;
}

void echec(const std::string& raison)
{
    std::fprintf(stderr, "\n*** invariant broken: %s\n", raison.c_str());
    std::fflush(stderr);
    std::abort();
}

void verifierPlages(VelmoraProcessor& p, const char* quand)
{
    for (size_t i = 0; i < IDS_PARAMETRES.size(); ++i)
    {
        auto* q = p.parametres.getParameter(IDS_PARAMETRES[i]);
        const auto& plage = q->getNormalisableRange();
        const float brut = p.valeurs[i]->load();
        const float normalise = q->getValue();
        if (!(brut >= plage.start && brut <= plage.end) ||
            !(normalise >= 0.0f && normalise <= 1.0f))
            echec(std::string(quand) + ": " + IDS_PARAMETRES[i] + " = " + std::to_string(brut) +
                  " (normalised " + std::to_string(normalise) + ")");
    }
}

} // namespace velmora::fuzz
