#include "Commandes.h"
#include "Hote.h"
#include "Json.h"
#include "Options.h"
#include "SortieStandard.h"

#include "processor/Parametres.h"

#include <sstream>

namespace velmora::cli
{

int commandeInfo(const Arguments& args)
{
    const auto options = lireOptionsInfo(args);
    const double frequence = options.frequence;
    const int canaux = options.canaux;
    const bool json = options.json;

    VelmoraProcessor p(VelmoraProcessor::Lien::Aucun);
    preparer(p, frequence, canaux, 512);

    if (json)
    {
        juce::Array<juce::var> liste;
        for (size_t i = 0; i < IDS_PARAMETRES.size(); ++i)
        {
            const char* id = IDS_PARAMETRES[i];
            auto* q = p.parametres.getParameter(id);
            const auto& plage = q->getNormalisableRange();
            auto* o = new juce::DynamicObject();
            o->setProperty("id", id);
            o->setProperty("name", q->getName(64));
            o->setProperty("min", plage.start);
            o->setProperty("max", plage.end);
            o->setProperty("default", plage.convertFrom0to1(q->getDefaultValue()));
            o->setProperty("value", p.valeurs[i]->load());
            o->setProperty("text", q->getCurrentValueAsText());
            liste.add(juce::var(o));
        }
        auto* racine = new juce::DynamicObject();
        racine->setProperty("sampleRate", frequence);
        racine->setProperty("channels", canaux);
        racine->setProperty("latency", p.getLatencySamples());
        racine->setProperty("oversampling", p.moteur.facteur);
        racine->setProperty("parameters", liste);
        ecrireSortie(enJson(juce::var(racine), true) + "\n");
        return 0;
    }

    std::ostringstream texte;
    texte << "sample rate   " << frequence << " Hz\nchannels      " << canaux << "\nlatency       "
          << p.getLatencySamples() << " samples\noversampling  " << p.moteur.facteur
          << "x\n\nparameters\n";
    for (const char* id : IDS_PARAMETRES)
    {
        auto* q = p.parametres.getParameter(id);
        const auto& plage = q->getNormalisableRange();
        texte << "  " << juce::String(id).paddedRight(' ', 10)
              << juce::String(q->getName(64)).paddedRight(' ', 11) << juce::String(plage.start)
              << " .. " << juce::String(plage.end) << "  " << q->getCurrentValueAsText() << " "
              << q->getLabel() << "\n";
    }
    ecrireSortie(texte.str());
    return 0;
}

} // namespace velmora::cli
