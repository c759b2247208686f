#include "processor/EtatLisible.h"
#include "processor/Parametres.h"
#include "processor/VelmoraProcessor.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

// Host state calls, normally on the message thread. The tree's own lock serialises them
// against each other and against the framework's flush of parameter values.

namespace
{
const juce::Identifier PARAM{"PARAM"}, ID{"id"}, VALEUR{"value"};

// An element may carry the same attribute twice. The tree keeps both, the parameters read the
// first, but saving writes the last, so a save would not give back the values in effect. Only
// the first of each name is kept, on every element (the text's depth is bounded).
void sansDoublons(juce::ValueTree element)
{
    std::vector<std::pair<juce::Identifier, juce::var>> premiers;
    for (int i = 0; i < element.getNumProperties(); ++i)
    {
        const auto nom = element.getPropertyName(i);
        if (std::none_of(premiers.begin(), premiers.end(),
                         [&](const auto& p) { return p.first == nom; }))
            premiers.emplace_back(nom, element[nom]);
    }
    if (premiers.size() != static_cast<size_t>(element.getNumProperties()))
    {
        element.removeAllProperties(nullptr);
        for (const auto& [nom, valeur] : premiers)
            element.setProperty(nom, valeur, nullptr);
    }
    for (auto enfant : element)
        sansDoublons(enfant);
}

// Two children may name one parameter. The framework connects the parameter to the last of them
// and takes its value from it, while a save writes the value in effect into the first: the
// others came back as loaded, or rewritten, depending on what the instance had done before, so
// two saves of one state could differ. Only the last is kept, the one in effect.
void unEnfantParParametre(juce::ValueTree etat)
{
    std::set<juce::String> vus;
    std::vector<juce::ValueTree> gardes;
    for (int i = etat.getNumChildren(); --i >= 0;)
    {
        const auto enfant = etat.getChild(i);
        if (!enfant.hasProperty(ID) || vus.insert(enfant[ID].toString()).second)
            gardes.push_back(enfant);
    }
    if (gardes.size() == static_cast<size_t>(etat.getNumChildren()))
        return;
    etat.removeAllChildren(nullptr);
    for (auto g = gardes.rbegin(); g != gardes.rend(); ++g)
        etat.appendChild(*g, nullptr);
}
} // namespace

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

namespace
{
// The tree a state blob holds, or an invalid tree when it is not one of ours.
juce::ValueTree arbreDeLEtat(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};
    // A corrupted project must not crash the host: such a blob is ignored like one that is
    // not XML.
    if (!velmora::etatLisible(data, sizeInBytes))
        return {};
    auto xml = juce::AudioProcessor::getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(VelmoraProcessor::RACINE_ETAT))
        return {};
    return juce::ValueTree::fromXml(*xml);
}
} // namespace

bool VelmoraProcessor::estUnEtat(const void* data, int sizeInBytes)
{
    return arbreDeLEtat(data, sizeInBytes).isValid();
}

void VelmoraProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    auto etat = arbreDeLEtat(data, sizeInBytes);
    if (!etat.isValid())
        return;
    sansDoublons(etat);
    unEnfantParParametre(etat);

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
