#include "Options.h"

#include "Chemins.h"

#include "processor/Parametres.h"

#include <cmath>
#include <iostream>

namespace velmora::cli
{
namespace
{
juce::String nomDOption(const juce::String& nom)
{
    return nom.toLowerCase().replaceCharacter(' ', '-');
}
} // namespace

juce::RangedAudioParameter* parametreDeLOption(juce::AudioProcessorValueTreeState& arbre,
                                               const std::string& nom)
{
    const auto cherche = juce::String(nom).toLowerCase();
    for (const char* id : IDS_PARAMETRES)
    {
        auto* p = arbre.getParameter(id);
        if (p != nullptr &&
            (cherche == juce::String(id).toLowerCase() || cherche == nomDOption(p->getName(64))))
            return p;
    }
    return nullptr;
}

float lireValeur(const juce::RangedAudioParameter& p, const std::string& texteBrut)
{
    const auto texte = juce::String(texteBrut).trim();
    const auto refus = [&]
    {
        return Erreur{"invalid value '" + afficher(texteBrut) + "' for " +
                      p.getName(64).toStdString()};
    };

    if (auto* choix = dynamic_cast<const juce::AudioParameterChoice*>(&p))
    {
        for (int i = 0; i < choix->choices.size(); ++i)
            if (choix->choices[i].equalsIgnoreCase(texte))
                return static_cast<float>(i);
    }
    if (dynamic_cast<const juce::AudioParameterBool*>(&p) != nullptr)
    {
        const auto t = texte.toLowerCase();
        if (t == "on" || t == "yes" || t == "true" || t == "1")
            return 1.0f;
        if (t == "off" || t == "no" || t == "false" || t == "0")
            return 0.0f;
        throw refus();
    }
    if (texte.equalsIgnoreCase("off") && p.getParameterID() == "coupeBas")
        return 10.0f;

    // A number, optionally followed by the parameter's own unit ("120Hz", "-3.5 dB", "40%").
    const std::string s = texte.toStdString();
    char* fin = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &fin);
    if (fin == s.c_str() || errno == ERANGE || !std::isfinite(v))
        throw refus();
    const auto reste = juce::String(fin).trim();
    if (reste.isNotEmpty() && !reste.equalsIgnoreCase(p.getLabel()))
        throw refus();
    if (dynamic_cast<const juce::AudioParameterChoice*>(&p) != nullptr && v != std::floor(v))
        throw refus();
    return static_cast<float>(v);
}

void appliquerValeur(juce::RangedAudioParameter& p, float valeur)
{
    const auto& plage = p.getNormalisableRange();
    const float borne = juce::jlimit(plage.start, plage.end, valeur);
    if (borne != valeur)
        std::cerr << "velmora: warning: " << p.getName(64) << " " << valeur
                  << " is out of range, using " << borne << "\n";
    p.beginChangeGesture();
    p.setValueNotifyingHost(p.convertTo0to1(borne));
    p.endChangeGesture();
}

void appliquerOption(juce::AudioProcessorValueTreeState& arbre, const std::string& nom,
                     const std::string& texte)
{
    auto* q = parametreDeLOption(arbre, nom);
    if (q == nullptr)
        throw Erreur{"unknown option '--" + afficher(nom) + "'"};
    appliquerValeur(*q, lireValeur(*q, texte));
}

} // namespace velmora::cli
