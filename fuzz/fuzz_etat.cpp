#include "Cadre.h"

#include "processor/Parametres.h"

#include <climits>
#include <cstring>

// A host hands back whatever bytes its project file held. Whatever they are, the plug-in must
// keep every parameter in range, and what it saves afterwards must load into a fresh instance
// to the very same eight values, and save again to the very same bytes.

namespace
{
using namespace velmora::fuzz;

void charger(VelmoraProcessor& p, const void* octets, size_t taille)
{
    p.setStateInformation(octets, static_cast<int>(std::min<size_t>(taille, INT_MAX)));
}

juce::MemoryBlock sauver(VelmoraProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation(b);
    return b;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    auto& a = processeur(0);
    auto& b = processeur(1);

    charger(a, etatNeuf().getData(), etatNeuf().getSize());
    charger(a, octets, taille);
    verifierPlages(a, "after loading the input");

    const auto blob = sauver(a);
    charger(b, etatNeuf().getData(), etatNeuf().getSize());
    charger(b, blob.getData(), blob.getSize());
    verifierPlages(b, "after loading the saved state");

    for (size_t i = 0; i < velmora::IDS_PARAMETRES.size(); ++i)
    {
        const float va = a.valeurs[i]->load(), vb = b.valeurs[i]->load();
        if (std::memcmp(&va, &vb, sizeof va) != 0)
            echec(std::string("reloaded ") + velmora::IDS_PARAMETRES[i] + " " + std::to_string(vb) +
                  " differs from the saved " + std::to_string(va));
    }
    if (const auto encore = sauver(b); encore != blob)
        echec("saving the reloaded state gives other bytes:\n" +
              std::string(static_cast<const char*>(blob.getData()) + 8, blob.getSize() - 8) + "\n" +
              std::string(static_cast<const char*>(encore.getData()) + 8, encore.getSize() - 8));
    return 0;
}
