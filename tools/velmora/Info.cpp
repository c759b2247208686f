/*
 * Prints what the processor reports for a given sample rate and channel count: latency,
 * oversampling factor and the range of each parameter. One processor is prepared with those
 * settings and then only queried; no audio goes through it. The JSON and table branches both walk
 * IDS_PARAMETRES, so they list the parameters in the same order.
 */
#include "Aide.h"
#include "Commandes.h"
#include "Hote.h"
#include "Json.h"
#include "Options.h"
#include "SortieStandard.h"
#include "Tableau.h"

#include "processor/Parametres.h"

namespace velmora::cli
{

int commandeInfo(const Arguments& args)
{
    const auto options = lireOptionsInfo(args);
    if (options.aide)
        return afficherAide("info");
    const double frequence = options.frequence;
    const int canaux = options.canaux;

    VelmoraProcessor p(VelmoraProcessor::Lien::Aucun);
    // Must come before the queries below, so that the latency and the factor are read from a
    // processor prepared at this rate and channel count.
    preparer(p, frequence, canaux, 512);

    if (options.json)
    {
        juce::Array<juce::var> liste;
        for (size_t i = 0; i < IDS_PARAMETRES.size(); ++i)
        {
            const char* id = IDS_PARAMETRES[i];
            auto* q = p.parametres.getParameter(id);
            const auto& plage = q->getNormalisableRange();
            // DynamicObject is reference counted: the juce::var made from `o` at the end of the
            // loop takes ownership, so nothing deletes it by hand.
            auto* o = new juce::DynamicObject();
            o->setProperty("id", id);
            o->setProperty("name", q->getName(64));
            o->setProperty("min", plage.start);
            o->setProperty("max", plage.end);
            // JUCE keeps the default normalised from 0 to 1, so it is converted to the parameter's
            // own units. On a linear range of -24 to 24, a stored 0.5 comes out as 0.
            o->setProperty("default", plage.convertFrom0to1(q->getDefaultValue()));
            // `valeurs` is read with the index of the identifier, so the two must stay in the same
            // order.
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
        return SUCCES;
    }

    const auto texte = [](const juce::String& t) { return t.toStdString(); };
    std::string t = aligner({
        {"sample rate", texte(juce::String(frequence)) + " Hz"},
        {"channels", std::to_string(canaux)},
        {"latency", std::to_string(p.getLatencySamples()) + " samples"},
        {"oversampling", std::to_string(p.moteur.facteur) + "x"},
    });
    std::vector<LigneDeTableau> parametres = {{"id", "name", "min", "max", "unit", "default"}};
    for (const char* id : IDS_PARAMETRES)
    {
        auto* q = p.parametres.getParameter(id);
        const auto& plage = q->getNormalisableRange();
        parametres.push_back({id, texte(q->getName(64)), texte(juce::String(plage.start)),
                              texte(juce::String(plage.end)),
                              q->getLabel().isEmpty() ? "-" : texte(q->getLabel()),
                              texte(texteAvecUnite(*q))});
    }
    ecrireSortie(t + "\nparameters\n" + aligner(parametres, "  "));
    return SUCCES;
}

} // namespace velmora::cli
