#include "editor/Formats.h"

#include "auto/controleur/AutoReglage.h"
#include "editor/Textes.h"

#include <cmath>

namespace formats
{

juce::String drive(double v)
{
    return virgule(v, v < 9.95 ? 1 : 0) + " %";
}

juce::String ton(double v)
{
    return signe(v, 0);
}

juce::String caractere(double v)
{
    const double m = std::abs(v);
    if (m < 0.5)
        return "style";
    return juce::String(v < 0.0 ? "Odd " : "Even ") + juce::String(entierPair(m));
}

juce::String coupeBas(double v)
{
    if (v <= 10.5)
        return "Off";
    if (v >= 1000.0)
        return virgule(v / 1000.0, 1) + " kHz";
    return juce::String(entierPair(v)) + " Hz";
}

juce::String mix(double v)
{
    return juce::String(entierPair(v)) + " %";
}

juce::String sortie(double v)
{
    return signe(v, 1) + " dB";
}

juce::String titreCourbe(int style, double drive, double caractere, double frequenceCourbe)
{
    const int s = saturateur::styleBorne(style);
    juce::String t = fr("LA COURBE · ") + juce::String(saturateur::NOMS_STYLES[s]).toUpperCase();
    if (s != saturateur::Bit)
        return t;

    const auto f = saturateur::forme(s, drive, caractere, frequenceCourbe);
    t += fr(" · ") + virgule(f.bits, 1) + " BITS";
    const double maintien = f.rapport * frequenceCourbe;
    if (maintien < 0.999 * frequenceCourbe)
    {
        t += fr(" · ");
        t += maintien >= 1000.0 ? virgule(maintien / 1000.0, 1) + " KHZ"
                                : juce::String(entierPair(maintien)) + " HZ";
    }
    return t;
}

namespace
{
juce::String pourcent(double v)
{
    return virgule(v, v < 10.0 ? 1 : 0) + " %";
}
} // namespace

juce::String thd(double p)
{
    return "THD " + pourcent(p);
}

juce::String ajoute(double saturationDb)
{
    return fr("ajouté : ") + partAjoutee(saturationDb);
}

juce::String partAjoutee(double saturationDb)
{
    const double v = 100.0 * std::pow(10.0, saturationDb / 20.0);
    return v < 0.1 ? juce::String("< 0,1 %") : pourcent(v);
}

juce::String niveauTest(float creteLissee, float niveauHarmoniques)
{
    if (creteLissee <= 0.003f)
        return fr("à −6 dBFS");
    const double db = std::max(20.0 * std::log10((double)niveauHarmoniques), -100.0);
    return fr("à ") + signe(db, 0) + " dBFS";
}

juce::String gainAuto(bool actif, double gainAutoDb)
{
    return actif ? "AUTO " + signe(gainAutoDb, 1) + " dB" : juce::String("AUTO GAIN OFF");
}

juce::String lien(bool relie)
{
    return relie ? fr(" · relié à Kestrova") : juce::String();
}

juce::String surechantillonnage(int facteur, double latenceMs, bool relie)
{
    return fr("Sans aliasing (sous −90 dB) : la courbe tourne ") + juce::String(facteur) +
           fr(" fois plus vite que le projet · latence ") + virgule(latenceMs, 1) +
           fr(" ms (compensée par le logiciel)") + lien(relie);
}

juce::String latence(double latenceMs, bool relie)
{
    return "latence " + virgule(latenceMs, 1) + " ms" + lien(relie);
}

double latenceMs(int latenceEchantillons, double frequence)
{
    return frequence > 0.0 ? latenceEchantillons * 1000.0 / frequence : 2.2;
}

juce::String libelleAuto(int etat, float q)
{
    using Etat = tolvren::autoreglage::Auto::Etat;
    switch (etat)
    {
    case Etat::Ecoute:
    {
        const int n = (int)std::ceil((1.0 - (double)q) * 6.0);
        if (n < 1)
            return fr("CALCUL…");
        if (q <= 0.0f)
            return fr("LANCE LA LECTURE…");
        return fr("ÉCOUTE… ") + juce::String(n) + " s";
    }
    case Etat::Calcul:
        return fr("CALCUL…");
    case Etat::Applique:
        return "ANNULER L'AUTO";
    default:
        return "AUTO";
    }
}

} // namespace formats
