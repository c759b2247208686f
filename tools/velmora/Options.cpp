#include "Options.h"

#include "Chemins.h"
#include "SortieStandard.h"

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

std::optional<bool> lireBooleen(const std::string& texte)
{
    const auto debut = texte.find_first_not_of(' '), fin = texte.find_last_not_of(' ');
    std::string t = debut == std::string::npos ? "" : texte.substr(debut, fin - debut + 1);
    for (auto& c : t)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (t == "on" || t == "yes" || t == "true" || t == "1")
        return true;
    if (t == "off" || t == "no" || t == "false" || t == "0")
        return false;
    return std::nullopt;
}

juce::RangedAudioParameter* parametreDeLOption(juce::AudioProcessorValueTreeState& arbre,
                                               const std::string& nom)
{
    // Only text can name a parameter; the framework's strings take nothing else.
    if (!estUtf8(nom))
        return nullptr;
    const auto cherche =
        juce::String::fromUTF8(nom.data(), static_cast<int>(nom.size())).toLowerCase();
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
    const auto refus = [&]
    {
        return erreurUsage("invalid value '" + afficher(texteBrut) + "' for " +
                           p.getName(64).toStdString());
    };
    if (!estUtf8(texteBrut))
        throw refus();
    const auto texte =
        juce::String::fromUTF8(texteBrut.data(), static_cast<int>(texteBrut.size())).trim();

    if (auto* choix = dynamic_cast<const juce::AudioParameterChoice*>(&p))
    {
        for (int i = 0; i < choix->choices.size(); ++i)
            if (choix->choices[i].equalsIgnoreCase(texte))
                return static_cast<float>(i);
    }
    if (dynamic_cast<const juce::AudioParameterBool*>(&p) != nullptr)
    {
        if (const auto b = lireBooleen(texteBrut))
            return *b ? 1.0f : 0.0f;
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
    const auto reste = juce::String::fromUTF8(fin).trim();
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
        ecrireErreur("velmora: warning: " + (p.getName(64) + " " + juce::String(valeur) +
                                             " is out of range, using " + juce::String(borne))
                                                .toStdString());
    p.beginChangeGesture();
    p.setValueNotifyingHost(p.convertTo0to1(borne));
    p.endChangeGesture();
}

juce::String texteAvecUnite(const juce::RangedAudioParameter& p)
{
    const auto valeur = p.getCurrentValueAsText();
    const auto unite = p.getLabel();
    // "Off" or "Warm" take no unit.
    return unite.isEmpty() || valeur.endsWith(unite) || !valeur.containsOnly("-.0123456789")
               ? valeur
               : valeur + " " + unite;
}

juce::String cleJson(const juce::RangedAudioParameter& p)
{
    const auto mots = juce::StringArray::fromTokens(p.getName(64), " ", "");
    juce::String cle;
    for (int i = 0; i < mots.size(); ++i)
        cle << (i == 0
                    ? mots[i].toLowerCase()
                    : mots[i].substring(0, 1).toUpperCase() + mots[i].substring(1).toLowerCase());
    return cle;
}

void appliquerOption(juce::AudioProcessorValueTreeState& arbre, const std::string& nom,
                     const std::string& texte)
{
    auto* q = parametreDeLOption(arbre, nom);
    if (q == nullptr)
        throw erreurUsage("unknown option '--" + afficher(nom) + "'");
    appliquerValeur(*q, lireValeur(*q, texte));
}

} // namespace velmora::cli
