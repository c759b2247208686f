#include "Commandes.h"
#include "RenduFichier.h"

#include <iostream>
#include <memory>
#include <unistd.h>

namespace velmora::cli
{
namespace
{

class Progression
{
public:
    explicit Progression(juce::int64 longueur)
        : total(longueur), actif(longueur > 0 && isatty(2) != 0)
    {
    }
    ~Progression()
    {
        if (actif && dernier >= 0)
            std::cerr << "\n";
    }
    void avancer(juce::int64 fait)
    {
        if (!actif)
            return;
        const int pourcent = static_cast<int>(std::min<juce::int64>(100, 100 * fait / total));
        if (pourcent == dernier)
            return;
        dernier = pourcent;
        const int plein = pourcent * 40 / 100;
        std::cerr << "\r[" << std::string(static_cast<size_t>(plein), '#')
                  << std::string(static_cast<size_t>(40 - plein), ' ') << "] " << pourcent << " %"
                  << std::flush;
    }

private:
    juce::int64 total;
    bool actif;
    int dernier = -1;
};

} // namespace

int commandeRendu(const Arguments& args)
{
    const auto o = lireOptionsRendu(args);
    std::unique_ptr<Progression> progression;
    const auto bilan = rendreFichier(o, nullptr,
                                     [&](juce::int64 ecrits, juce::int64 promis, double)
                                     {
                                         if (progression == nullptr)
                                             progression = std::make_unique<Progression>(promis);
                                         progression->avancer(ecrits);
                                     });
    progression.reset();

    if (bilan.issueAuto.has_value())
        std::cerr << bilan.issueAuto->texte << "\n";
    avertir(bilan, {});
    return 0;
}

} // namespace velmora::cli
