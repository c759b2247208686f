#pragma once

#include "Commandes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::cli
{

// Exit statuses, as the usage text states them.
inline constexpr int SUCCES = 0;
inline constexpr int ECHEC = 1;
inline constexpr int CODE_USAGE = 2; // the command line itself is wrong

// A failure the user caused: printed on one line (a refused batch plan has one line per
// problem), exit status `code`: ECHEC for a file the command could not read or write,
// CODE_USAGE for an unknown option, a bad value or a missing argument.
struct Erreur
{
    std::string message;
    int code = ECHEC;
};

inline Erreur erreurUsage(const std::string& message)
{
    return Erreur{message, CODE_USAGE};
}

// on/yes/true/1 or off/no/false/0, in any case; nothing for anything else.
std::optional<bool> lireBooleen(const std::string& texte);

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
    bool aide = false; // -h or --help: the command prints its help and does nothing else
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
    bool aide = false;
};

// The most workers a batch runs; each also holds a temporary file the signals watch.
inline constexpr int FILS_MAX = 64;

struct OptionsInfo
{
    double frequence = 48000.0;
    int canaux = 2;
    bool json = false;
    bool aide = false;
};

struct OptionsAnalyse
{
    std::string entree;
    bool json = false;
    bool aide = false;
    std::string nomPiste;
};

// What `console` was asked to do.
struct OptionsConsole
{
    int port = 0;          // --port; 0: the first free one of the plug-ins' ports
    bool json = false;     // --json
    double secondes = 0.0; // --for; 0: until the user quits
    bool aide = false;
};

// Longest --for: about a year, far past any session, and exact in milliseconds as a double.
inline constexpr double SECONDES_CONSOLE_MAX = 3.2e7;

// The arguments after the command's name, read by the same rules for every command: an option
// that takes a value as "--name VALUE" or "--name=VALUE"; a flag as "--flag" or
// "--flag=on|off"; "-h" or "--help" anywhere asks for the command's help (and stops the
// reading); "--" ends the options; anything else is a positional argument. Each throws a usage
// Erreur on an unknown option, a bad value or the wrong number of positional arguments. render
// and batch check each parameter option against the tree's parameters (name and value), without
// setting anything.
OptionsRendu lireOptionsRendu(const Arguments& args, juce::AudioProcessorValueTreeState& arbre);
OptionsLot lireOptionsLot(const Arguments& args, juce::AudioProcessorValueTreeState& arbre);
OptionsInfo lireOptionsInfo(const Arguments& args);
// `analyse` and `auto`; only `auto` (avecNom) takes --track-name.
OptionsAnalyse lireOptionsAnalyse(const Arguments& args, bool avecNom);
OptionsConsole lireOptionsConsole(const Arguments& args);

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

// The parameter's current value as the window shows it, with its unit when it is a number
// ("40.0 %", "Off", "Warm").
juce::String texteAvecUnite(const juce::RangedAudioParameter& p);

// The parameter's key in JSON: its English name in lower camel case ("lowCut", "autoGain").
juce::String cleJson(const juce::RangedAudioParameter& p);

// One parameter option of `render` ("drive", "40"): finds the parameter, reads and applies the
// value; throws Erreur for an unknown option or a bad value.
void appliquerOption(juce::AudioProcessorValueTreeState& arbre, const std::string& nom,
                     const std::string& texte);

} // namespace velmora::cli
