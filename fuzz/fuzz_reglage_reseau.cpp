#include "Cadre.h"

#include "network/JsonVersVar.h"
#include "network/Membre.h"
#include "processor/Parametres.h"

#include <array>
#include <cstring>

// A payload from the analyser, as the connection hands it over after the frame header: any
// bytes at all. Afterwards every parameter is finite and in range, and at most one parameter
// has moved: the one a "regler" message names, as the whole message built independently of
// the command reader says.

namespace
{
using namespace velmora::fuzz;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    auto& p = processeur(0);
    for (auto* q : p.getParameters())
        q->setValueNotifyingHost(q->getDefaultValue());
    std::array<float, velmora::IDS_PARAMETRES.size()> avant{};
    for (size_t i = 0; i < avant.size(); ++i)
        avant[i] = p.valeurs[i]->load();

    {
        tolvren::reseau::Membre::Connexion connexion(p.reseau);
        connexion.messageReceived(juce::MemoryBlock(octets, taille));
    }
    verifierPlages(p, "after the payload");

    const auto message = tolvren::reseau::versVar(reinterpret_cast<const char*>(octets), taille);
    for (size_t i = 0; i < avant.size(); ++i)
    {
        const float apres = p.valeurs[i]->load();
        if (std::memcmp(&apres, &avant[i], sizeof apres) == 0)
            continue;
        if (message["type"].toString() != "regler" ||
            message["parametre"].toString() != velmora::IDS_PARAMETRES[i])
            echec(std::string(velmora::IDS_PARAMETRES[i]) + " moved to " + std::to_string(apres) +
                  " on a message that does not set it");
    }
    return 0;
}
