#include "Commandes.h"
#include "Hote.h"
#include "Options.h"

#include "processor/Parametres.h"

#include <iostream>

namespace velmora::cli
{

int commandeInfo(const Arguments& args)
{
    double frequence = 48000.0;
    int canaux = 2;
    bool json = false;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        auto suivant = [&]() -> std::string
        {
            if (i + 1 >= args.size())
                throw Erreur{"missing value after " + a};
            return args[++i];
        };
        if (a == "--json")
            json = true;
        else if (a == "--rate")
        {
            const auto v = suivant();
            frequence = juce::String(v).getDoubleValue();
            if (!(frequence >= 1000.0 && frequence <= 1536000.0) ||
                !juce::String(v).containsOnly("0123456789."))
                throw Erreur{"invalid sample rate '" + v + "'"};
        }
        else if (a == "--channels")
        {
            const auto v = suivant();
            if (v != "1" && v != "2")
                throw Erreur{"channels must be 1 or 2, not '" + v + "'"};
            canaux = std::stoi(v);
        }
        else
            throw Erreur{"unknown option '" + a + "'"};
    }

    VelmoraProcessor p;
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
        std::cout << juce::JSON::toString(juce::var(racine), true) << "\n";
        return 0;
    }

    std::cout << "sample rate   " << frequence << " Hz\nchannels      " << canaux
              << "\nlatency       " << p.getLatencySamples() << " samples\noversampling  "
              << p.moteur.facteur << "x\n\nparameters\n";
    for (const char* id : IDS_PARAMETRES)
    {
        auto* q = p.parametres.getParameter(id);
        const auto& plage = q->getNormalisableRange();
        std::cout << "  " << juce::String(id).paddedRight(' ', 10)
                  << juce::String(q->getName(64)).paddedRight(' ', 11) << juce::String(plage.start)
                  << " .. " << juce::String(plage.end) << "  " << q->getCurrentValueAsText() << " "
                  << q->getLabel() << "\n";
    }
    return 0;
}

} // namespace velmora::cli
