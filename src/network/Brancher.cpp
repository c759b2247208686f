#include "network/Brancher.h"

#include "network/Objet.h"

#include <cmath>

namespace tolvren::reseau
{
namespace
{

juce::var entree(const juce::RangedAudioParameter& p)
{
    const float valeur = p.getValue();
    auto texte = p.getCurrentValueAsText();
    const auto unite = p.getLabel();
    if (unite.isNotEmpty() && !texte.endsWith(unite))
        texte << " " << unite;
    return objet({{"id", p.getParameterID()},
                  {"nom", p.getName(40)},
                  {"valeur", valeur},
                  {"brut", p.convertFrom0to1(valeur)},
                  {"texte", texte},
                  {"pas", p.getNumSteps()}});
}

void regler(juce::RangedAudioParameter& p, float normalise)
{
    p.beginChangeGesture();
    p.setValueNotifyingHost(normalise);
    p.endChangeGesture();
}

} // namespace

void brancher(Membre& membre, juce::AudioProcessorValueTreeState& arbre)
{
    // Network thread: only reads values and texts.
    membre.lireParametres = [&arbre]
    {
        juce::Array<juce::var> liste;
        for (auto* p : arbre.processor.getParameters())
            if (const auto* r = dynamic_cast<const juce::RangedAudioParameter*>(p))
                liste.add(entree(*r));
        return juce::var(liste);
    };

    // Message thread, from "regler".
    membre.reglerNormalise = [&arbre](const juce::String& id, float v)
    {
        auto* p = arbre.getParameter(id);
        if (p == nullptr || std::isnan(v))
            return;
        regler(*p, juce::jlimit(0.0f, 1.0f, v));
    };

    membre.reglerBrut = [&arbre](const juce::String& id, float v)
    {
        auto* p = arbre.getParameter(id);
        if (p == nullptr || std::isnan(v))
            return;
        const auto& plage = p->getNormalisableRange();
        const float borne = v < plage.start ? plage.start : std::min(v, plage.end);
        regler(*p, p->convertTo0to1(borne));
    };
}

} // namespace tolvren::reseau
