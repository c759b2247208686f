#pragma once

// Small helpers shared by the tests that run the command-line tool on real files.
#include <juce_audio_formats/juce_audio_formats.h>

#include <string>

namespace essai
{

struct Resultat
{
    int code = -1;
    juce::String sortie;      // stdout and stderr together
    juce::String erreurs;     // stderr alone
    std::string octetsSortie; // stdout alone, as its bytes (audio written to "-")
};

// Bytes as text, any that are not UTF-8 as U+FFFD (the tool's output may be audio).
juce::String texteDe(const std::string& octets);

// Runs the built CLI with these arguments and waits for it (see lancer for more).
Resultat executer(const juce::StringArray& arguments);

// Writes a WAV file of the given bit depth (32 = float).
void ecrireWav(const juce::File& f, const juce::AudioBuffer<float>& b, double frequence, int bits);
juce::AudioBuffer<float> lireAudio(const juce::File& f, double* frequence = nullptr);

// A fresh directory under the build's temp folder, removed by the destructor.
struct Dossier
{
    Dossier();
    ~Dossier();
    juce::File operator/(const char* nom) const { return racine.getChildFile(nom); }
    juce::File racine;
};

} // namespace essai
