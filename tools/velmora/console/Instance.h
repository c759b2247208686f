#pragma once

#include "Protocole.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::console
{

// What the console knows of one plug-in instance: what it said in "bonjour" and since.
struct Instance
{
    std::string id, plugin, version, piste, logiciel;
    std::vector<ParametreRecu> parametres;
    // The last "mesures", dB, and when it came (console clock, ms).
    double entree = INCONNU, sortie = INCONNU, saturation = INCONNU, gainAuto = INCONNU;
    double niveauxMs = INCONNU;
    double rejointMs = 0.0;

    const ParametreRecu* parametre(std::string_view nom) const
    {
        for (const auto& p : parametres)
            if (p.id == nom)
                return &p;
        return nullptr;
    }

    // The track name, or the start of the id when the host gave none.
    std::string nom() const
    {
        static constexpr std::size_t ID_COURT = 8;
        return piste.empty() ? id.substr(0, ID_COURT) : piste;
    }
};

} // namespace velmora::console
