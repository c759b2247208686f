#include "processor/Parametres.h"
#include "processor/VelmoraProcessor.h"

#include <cmath>

// Host state calls, normally on the message thread. The tree's own lock serialises them
// against each other and against the framework's flush of parameter values.

namespace
{
const juce::Identifier PARAM{"PARAM"}, ID{"id"}, VALEUR{"value"};
}

void VelmoraProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    destination.reset();
    auto etat = parametres.copyState();
    // The framework flushes only values it saw change; write every parameter's current
    // value, so a save right after a load never drops one.
    for (size_t i = 0; i < velmora::IDS_PARAMETRES.size(); ++i)
    {
        auto enfant = etat.getChildWithProperty(ID, velmora::IDS_PARAMETRES[i]);
        if (!enfant.isValid())
        {
            enfant = juce::ValueTree(PARAM);
            enfant.setProperty(ID, velmora::IDS_PARAMETRES[i], nullptr);
            etat.appendChild(enfant, nullptr);
        }
        enfant.setProperty(VALEUR, valeurs[i]->load(), nullptr);
    }
    if (auto xml = etat.createXml())
        copyXmlToBinary(*xml, destination);
}

void VelmoraProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return;
    auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(parametres.state.getType().toString()))
        return;

    auto etat = juce::ValueTree::fromXml(*xml);
    if (!etat.isValid())
        return;

    // A "nan" value would pass the range's clamp and leave the parameter at NaN; such a
    // child loads as a missing value does, at the parameter's default.
    for (auto enfant : etat)
        if (enfant.hasProperty(VALEUR) && std::isnan(static_cast<double>(enfant[VALEUR])))
            enfant.removeProperty(VALEUR, nullptr);

    // A parameter the blob does not mention keeps its value: it gets a child holding it,
    // after the loaded ones, in ascending identifier order (the framework would otherwise
    // reset it to its default).
    std::vector<size_t> absents;
    for (size_t i = 0; i < velmora::IDS_PARAMETRES.size(); ++i)
        if (!etat.getChildWithProperty(ID, velmora::IDS_PARAMETRES[i]).isValid())
            absents.push_back(i);
    std::sort(absents.begin(), absents.end(),
              [](size_t a, size_t b)
              { return std::strcmp(velmora::IDS_PARAMETRES[a], velmora::IDS_PARAMETRES[b]) < 0; });
    for (size_t i : absents)
    {
        juce::ValueTree enfant(PARAM);
        enfant.setProperty(ID, velmora::IDS_PARAMETRES[i], nullptr);
        enfant.setProperty(VALEUR, valeurs[i]->load(), nullptr);
        etat.appendChild(enfant, nullptr);
    }

    parametres.replaceState(etat);
}
