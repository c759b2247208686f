#pragma once

#include "engine/Styles.h"

#include <juce_core/juce_core.h>

// The texts the editor shows for values: knob values, display captions and the information
// line. Pure functions of their arguments; message thread.
namespace formats
{

// Knob values (parameter units).
juce::String drive(double v);
juce::String ton(double v);
juce::String caractere(double v);
juce::String coupeBas(double v);
juce::String mix(double v);
juce::String sortie(double v);

// Display captions.
// "LA COURBE · <STYLE>", for Bit with its bits and, when held below the curve rate, its hold
// frequency; frequenceCourbe = host rate x oversampling factor.
juce::String titreCourbe(int style, double drive, double caractere, double frequenceCourbe);
juce::String thd(double pourcent);
// The added signal's share from the saturation ratio in dB ("ajouté : 12 %"), and that share
// alone ("12 %", "< 0,1 %").
juce::String ajoute(double saturationDb);
juce::String partAjoutee(double saturationDb);
// The level of the harmonics panel's test sine.
juce::String niveauTest(float creteLissee, float niveauHarmoniques);
juce::String gainAuto(bool actif, double gainAutoDb);

// Information line.
juce::String lien(bool relie);
juce::String surechantillonnage(int facteur, double latenceMs, bool relie);
juce::String latence(double latenceMs, bool relie);
// Latency in ms shown for an engine latency in samples; 2.2 before the host gave a rate.
double latenceMs(int latenceEchantillons, double frequence);

// The Auto button's label for a controller state (tolvren::autoreglage::Auto::Etat as int) and
// the listening progress 0..1.
juce::String libelleAuto(int etat, float progression);

} // namespace formats
