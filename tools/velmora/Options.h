#pragma once

#include "Commandes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::cli
{

// A failure the user caused (bad option, unreadable file...): printed on one line, exit 1 (a
// refused batch plan has one line per problem).
struct Erreur
{
    std::string message;
};

// The sample rates every command takes, Hz: a file or --rate outside them is refused.
inline constexpr double FREQUENCE_MIN = 8000.0;
inline constexpr double FREQUENCE_MAX = 768000.0;

inline bool frequenceAcceptee(double f)
{
    return f >= FREQUENCE_MIN && f <= FREQUENCE_MAX; // false for NaN
}

// "8000 to 768000 Hz", for messages and the usage text.
std::string plageDesFrequences();

// What `render` was asked to do. Paths are the arguments' bytes (see Chemins.h), empty when not
// given; nothing is opened yet.
struct OptionsRendu
{
    std::string entree, sortie, etat, etatSauve;
    int bloc = 512;
    bool flottant = false;
    std::string nomPiste;
    std::vector<std::pair<std::string, std::string>> reglages; // option name, value, in order
};

// What `batch` was asked to do: `rendu` holds the render options every file gets.
struct OptionsLot
{
    std::string dossierEntree, dossierSortie;
    std::string rapport; // --json REPORT, none when empty
    OptionsRendu rendu;
    int fils = 0; // --jobs, 0 for one per core
    bool images = false;
};

// The most workers a batch runs; each also holds a temporary file the signals watch.
inline constexpr int FILS_MAX = 64;

struct OptionsInfo
{
    double frequence = 48000.0;
    int canaux = 2;
    bool json = false;
};

struct OptionsAnalyse
{
    std::string entree;
    bool json = false;
    std::string nomPiste;
};

// The arguments after the command's name; each throws Erreur on a bad option or value.
OptionsRendu lireOptionsRendu(const Arguments& args);
OptionsLot lireOptionsLot(const Arguments& args);
OptionsInfo lireOptionsInfo(const Arguments& args);
// `analyse` and `auto`; only `auto` (avecNom) takes --track-name.
OptionsAnalyse lireOptionsAnalyse(const Arguments& args, bool avecNom);

// The parameter an option names, by display name ("low-cut", "auto-gain") or by identifier
// ("coupeBas", "autoGain"), case-insensitively; nullptr when none does.
juce::RangedAudioParameter* parametreDeLOption(juce::AudioProcessorValueTreeState& arbre,
                                               const std::string& nom);

// Reads a value as a user types it: a number with or without the parameter's unit, a style
// name or index, on/off for booleans, "Off" for the Low Cut. Returns the plain value, not
// clamped; throws Erreur when the text is not a value of this parameter.
float lireValeur(const juce::RangedAudioParameter& p, const std::string& texte);

// Clamps into the parameter's range (warning on stderr when it had to) and sets it the way a
// host does, so the range snaps it to its step.
void appliquerValeur(juce::RangedAudioParameter& p, float valeur);

// One parameter option of `render` ("drive", "40"): finds the parameter, reads and applies the
// value; throws Erreur for an unknown option or a bad value.
void appliquerOption(juce::AudioProcessorValueTreeState& arbre, const std::string& nom,
                     const std::string& texte);

} // namespace velmora::cli
