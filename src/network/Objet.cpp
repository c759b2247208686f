#include "network/Objet.h"

namespace tolvren::reseau
{

juce::var objet(std::initializer_list<std::pair<juce::Identifier, juce::var>> proprietes)
{
    auto* o = new juce::DynamicObject();
    juce::var resultat(o);
    for (const auto& [nom, valeur] : proprietes)
        o->setProperty(nom, valeur);
    return resultat;
}

} // namespace tolvren::reseau
