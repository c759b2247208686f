#pragma once

#include "FluxSurveille.h"
#include "PagesOgg.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>
#include <string>

namespace velmora::cli
{

class FluxFichier;

// Whether a file name's extension names a format the tool reads.
bool extensionLue(const std::string& nom);

// An audio input, checked when opened (one or two channels, a supported rate, samples the
// reader takes faithfully, at least one frame) and read from its start in blocks. Reading stops
// at the real end of the data, which may come before the end the header promises: a header that
// lies never makes the tool read, analyse or write frames the file does not hold. The
// framework's readers get the bytes they would misread masked or cut off: a WAV file's later
// "fmt " and "data" chunks, an Ogg file's chained streams after the first.
class Entree
{
public:
    // A regular file, by its path's bytes, with the formats its extension names. Throws Erreur.
    explicit Entree(const std::string& chemin);
    // Any stream, with every format the tool reads; nom names it in messages. Throws Erreur.
    Entree(std::unique_ptr<juce::InputStream> source, const std::string& nom);
    ~Entree();

    // Reads the next frames, up to n (n at most the buffer's length), into the buffer's first
    // channels and clears the rest of those n frames. Returns the frames read, less than n only
    // at the end. Throws Erreur when the file reports an error.
    int lire(juce::AudioBuffer<float>& bloc, int n);
    // Back to the first frame.
    void recommencer();

    // As checked when opened: a FLAC decoder takes any later stream header as its own.
    int canaux() const { return nbCanaux; }
    double frequence() const { return frequenceLue; }
    // Frames the header promises (0 when it does not say).
    juce::int64 promis() const { return promesse; }
    // Bytes per frame for formats read straight from the file's bytes (WAV, AIFF), else 0.
    int octetsParTrame() const { return octets; }
    // Once reading has met the end: the warning when the file held fewer frames than its header
    // promised, e.g. "in.wav: the header promises 96000 frames but the file holds 32000", was
    // cut short, or chains streams of which only the first was read; empty otherwise.
    std::string manque() const;

private:
    void ouvrir(std::unique_ptr<juce::InputStream> source,
                const juce::OwnedArray<juce::AudioFormat>& formats);
    void verifier();

    std::string nom; // as shown
    std::unique_ptr<juce::AudioFormatReader> lecteur;
    FluxSurveille* surveille = nullptr; // owned by lecteur
    FluxFichier* fichier = nullptr;     // the file under it, when it is one; owned by lecteur
    std::optional<PagesOgg> pagesOgg;
    int nbCanaux = 0;
    double frequenceLue = 0.0;
    juce::int64 promesse = 0;
    juce::int64 limite = 0; // where reading stops: the promise, or the real end once met
    juce::int64 position = 0;
    bool finAtteinte = false;
    int octets = 0;
};

} // namespace velmora::cli
