/*
 * Builds a throwaway VelmoraProcessor and copies each parameter's limits and step into liste as
 * plain numbers; an id the processor lacks gets no entry, so chercher returns null for it.
 */
#include "Plages.h"

#include "processor/Parametres.h"
#include "processor/VelmoraProcessor.h"

namespace velmora::console
{

Plages::Plages()
{
    const VelmoraProcessor p(VelmoraProcessor::Lien::Aucun);
    for (const char* id : IDS_PARAMETRES)
        if (const auto* q = p.parametres.getParameter(id))
        {
            const auto& r = q->getNormalisableRange();
            liste.emplace_back(id, Plage{r.start, r.end, r.interval});
        }
}

const Plage* Plages::chercher(std::string_view id) const
{
    for (const auto& [nom, plage] : liste)
        if (nom == id)
            return &plage;
    return nullptr;
}

} // namespace velmora::console
