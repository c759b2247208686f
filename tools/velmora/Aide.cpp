#include "Aide.h"

#include "Options.h"
#include "SortieStandard.h"
#include "Tableau.h"

#include "processor/Parametres.h"
#include "processor/VelmoraProcessor.h"

#include <cmath>

namespace velmora::cli
{
namespace
{

const std::string RETRAIT = "  ";
const std::string STATUTS = "exit status: 0 success, 1 failure, 2 usage error\n";
const std::string REGLES =
    "An option takes its value as --name VALUE or --name=VALUE; a flag may be given as\n"
    "--flag=on or --flag=off. -- ends the options.\n";

std::string entrees()
{
    return "IN: WAV, AIFF, FLAC or Ogg Vorbis, mono or stereo, " + plageDesFrequences() + ".\n";
}

// "--drive   0 to 100 % (default 25.0)", from the parameter itself: its names, range, unit or
// choices.
LigneDeTableau ligneDeParametre(juce::RangedAudioParameter& p)
{
    const auto nom = p.getName(64).toLowerCase().replaceCharacter(' ', '-');
    const auto id = p.getParameterID();
    auto option = "--" + nom.toStdString();
    if (!id.equalsIgnoreCase(nom))
        option += " (--" + id.toStdString() + ")";
    juce::String plage;
    if (auto* choix = dynamic_cast<juce::AudioParameterChoice*>(&p))
        plage = choix->choices.joinIntoString(", ") + " (or 0 to " +
                juce::String(choix->choices.size() - 1) + ")";
    else if (dynamic_cast<juce::AudioParameterBool*>(&p) != nullptr)
        plage = "on or off";
    else
    {
        const auto& r = p.getNormalisableRange();
        const auto bout = [&](float v)
        {
            const auto texte = p.getText(p.convertTo0to1(v), 64);
            if (!texte.containsOnly("+-.0123456789"))
                return texte; // "Off"
            return v == std::floor(v) ? juce::String(static_cast<int>(v)) : juce::String(v);
        };
        plage = bout(r.start) + " to " + bout(r.end) +
                (p.getLabel().isEmpty() ? "" : " " + p.getLabel());
    }
    const auto defaut = p.getText(p.getDefaultValue(), 64);
    return {option, plage.toStdString() + " (default " + defaut.toStdString() + ")"};
}

// render's and batch's options, then the command's own.
std::string optionsDeRendu(juce::AudioProcessorValueTreeState& arbre,
                           const std::vector<LigneDeTableau>& propres)
{
    std::vector<LigneDeTableau> parametres;
    for (const char* id : IDS_PARAMETRES)
        parametres.push_back(ligneDeParametre(*arbre.getParameter(id)));
    std::vector<LigneDeTableau> options = {
        {"--auto", "apply what AUTO would choose on IN (options after it still win)"},
        {"--state FILE", "load a state saved by a host or by --save-state"},
        {"--block N", "host block size (default 512)"},
        {"--float", "32-bit float OUT, WAV only (default 24-bit)"},
    };
    options.insert(options.end(), propres.begin(), propres.end());
    return "parameters, values as you would type them in a host:\n" + aligner(parametres, RETRAIT) +
           "options:\n" + aligner(options, RETRAIT);
}

std::string options(const std::vector<LigneDeTableau>& lignes)
{
    return "options:\n" + aligner(lignes, RETRAIT);
}

} // namespace

std::string version()
{
    return std::string("velmora ") + VELMORA_VERSION;
}

std::string usageGeneral()
{
    return "usage: velmora COMMAND [ARGUMENTS]\ncommands:\n" +
           aligner({{"render IN OUT", "process a file as a host would"},
                    {"batch IN_DIR OUT_DIR", "render every audio file of a folder"},
                    {"analyse IN", "loudness, range, peak, stereo and band balance"},
                    {"auto IN", "what the AUTO button would choose"},
                    {"info", "latency, oversampling and parameters at a rate"},
                    {"console", "every Velmora on this machine, live, over the link"}},
                   RETRAIT) +
           "'velmora COMMAND --help' describes a command; 'velmora --version' prints the "
           "version.\n" +
           entrees() + STATUTS;
}

std::optional<std::string> aideDeLaCommande(const std::string& commande)
{
    VelmoraProcessor modele(VelmoraProcessor::Lien::Aucun);
    auto& arbre = modele.parametres;
    if (commande == "render")
        return "usage: velmora render IN OUT [options]\n"
               "Processes IN as a host would and writes OUT, lined up with IN sample for "
               "sample.\n" +
               entrees() +
               "OUT: WAV, AIFF or FLAC by its extension (.wav, .aif/.aiff, .flac); - writes WAV "
               "to stdout.\n" +
               optionsDeRendu(
                   arbre, {{"--track-name NAME", "the track name AUTO classifies (default none)"},
                           {"--save-state FILE", "write the state used, once OUT is written"}}) +
               REGLES + STATUTS;
    if (commande == "batch")
        return "usage: velmora batch IN_DIR OUT_DIR [options]\n"
               "Renders every audio file directly in IN_DIR to OUT_DIR as WAV, under the same "
               "name,\nwith render's options; each file's name is its track name for --auto.\n" +
               optionsDeRendu(arbre,
                              {{"--jobs N", "files rendered at once (default: one per core)"},
                               {"--json REPORT", "write the table as JSON"},
                               {"--pictures", "write NAME.png, the display at the file's loudest "
                                              "second"}}) +
               REGLES + STATUTS;
    if (commande == "analyse")
        return "usage: velmora analyse IN [--json]\n"
               "Loudness (EBU R 128), range, peak, stereo and band balance of IN.\n" +
               entrees() + options({{"--json", "print JSON"}}) + REGLES + STATUTS;
    if (commande == "auto")
        return "usage: velmora auto IN [--track-name NAME] [--json]\n"
               "What the AUTO button would choose on IN: its summary and the eight settings.\n" +
               entrees() +
               options({{"--track-name NAME", "the track name AUTO classifies"},
                        {"--json", "print JSON"}}) +
               REGLES + STATUTS;
    if (commande == "info")
        return "usage: velmora info [--rate R] [--channels C] [--json]\n"
               "Latency, oversampling and the parameters of a Velmora at that rate.\n" +
               options({{"--rate R", plageDesFrequences() + " (default 48000)"},
                        {"--channels C", "1 or 2 (default 2)"},
                        {"--json", "print JSON"}}) +
               REGLES + STATUTS;
    if (commande == "console")
        return "usage: velmora console [--port P] [--json] [--for SECONDS]\n"
               "Listens on 127.0.0.1 for the Velmora instances of this machine and shows them,\n"
               "one row each, live: track, settings, levels. Keys: arrows select, + and - (page\n"
               "keys: ten steps) change a setting, s the style, a sets every instance alike,\n"
               "q quits. Not on a terminal, or with --json: one JSON line per event, and lines\n"
               "{\"command\": \"set\", \"id\": ID or \"*\", \"parameter\": \"drive\", \"value\": "
               "40}\n"
               "on stdin set parameters.\n" +
               options({{"--port P", "listen on this port alone (default: the first free one of "
                                     "47860 to 47865, or from TOLVREN_PORT_ESSAI)"},
                        {"--json", "JSON lines instead of the table"},
                        {"--for SECONDS", "stop after that long (default: until q or Ctrl-C)"}}) +
               REGLES + STATUTS;
    return std::nullopt;
}

int afficherAide(const std::string& commande)
{
    ecrireSortie(aideDeLaCommande(commande).value_or(usageGeneral()));
    return SUCCES;
}

} // namespace velmora::cli
