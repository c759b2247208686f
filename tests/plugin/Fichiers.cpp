#include "Fichiers.h"
#include "Processus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace essai
{

Resultat executer(const juce::StringArray& arguments)
{
    return lancer(arguments);
}

void ecrireWav(const juce::File& f, const juce::AudioBuffer<float>& b, double frequence, int bits)
{
    f.deleteFile();
    auto flux = f.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> ecrivain(wav.createWriterFor(
        flux.get(), frequence, static_cast<unsigned>(b.getNumChannels()), bits, {}, 0));
    ASSERT_NE(ecrivain, nullptr);
    flux.release();
    ASSERT_TRUE(ecrivain->writeFromAudioSampleBuffer(b, 0, b.getNumSamples()));
}

juce::AudioBuffer<float> lireAudio(const juce::File& f, double* frequence)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> lecteur(formats.createReaderFor(f));
    if (lecteur == nullptr)
        return {};
    juce::AudioBuffer<float> b(static_cast<int>(lecteur->numChannels),
                               static_cast<int>(lecteur->lengthInSamples));
    lecteur->read(&b, 0, b.getNumSamples(), 0, true, true);
    if (frequence != nullptr)
        *frequence = lecteur->sampleRate;
    return b;
}

// Created by mkdtemp, in one step: a name merely unused when looked at could be taken by a
// test running in another process at the same moment (ctest runs two at once), and both would
// then share, and delete, one folder.
Dossier::Dossier()
{
    std::string modele = juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getChildFile("velmora-essai-XXXXXX")
                             .getFullPathName()
                             .toStdString();
    const char* chemin = mkdtemp(modele.data());
    racine = juce::File(juce::String::fromUTF8(chemin != nullptr ? chemin : ""));
}

// By the bytes of the names: tests leave names that are not UTF-8 in it, which the framework's
// directory listing overflows its buffer on.
Dossier::~Dossier()
{
    std::error_code erreur;
    std::filesystem::remove_all(racine.getFullPathName().toStdString(), erreur);
}

} // namespace essai
