#include "Commandes.h"
#include "Options.h"
#include "Signaux.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>

namespace
{
const std::string USAGE =
    "usage: velmora render IN OUT [--block N] [--float] [--state FILE] [--save-state FILE]\n"
    "                             [--style S] [--drive D] [--tone T] [--character C]\n"
    "                             [--low-cut HZ] [--mix M] [--output DB] [--auto-gain on|off]\n"
    "                             [--auto [--track-name NAME]]\n"
    "       velmora batch IN_DIR OUT_DIR [render options] [--jobs N] [--json REPORT] [--pictures]\n"
    "       velmora analyse IN [--json]\n"
    "       velmora auto IN [--track-name NAME] [--json]\n"
    "       velmora info [--rate R] [--channels C] [--json]\n"
    "       velmora console [--port P] [--json] [--for SECONDS]\n"
    "IN: WAV, AIFF, FLAC or Ogg Vorbis, mono or stereo, " +
    velmora::cli::plageDesFrequences() + ". OUT: WAV, 24-bit or 32-bit float.\n";
}

int main(int argc, char** argv)
{
    using namespace velmora::cli;
    // Before any thread starts, so that every thread inherits it: a file-size limit then shows
    // as a write error, which removes the temporary file, instead of ending the tool.
    std::signal(SIGXFSZ, SIG_IGN);
    installerSignaux();
    if (argc < 2)
    {
        std::cerr << USAGE;
        return 2;
    }
    const std::string commande = argv[1];
    const Arguments args(argv + 2, argv + argc);
    if (commande == "--help" || commande == "-h" || commande == "help")
    {
        std::cout << USAGE;
        return 0;
    }

    // The processor's parameter tree and timers need the framework's message manager, even
    // though nothing is shown.
    juce::ScopedJuceInitialiser_GUI framework;
    try
    {
        if (commande == "render")
            return commandeRendu(args);
        if (commande == "batch")
            return commandeLot(args);
        if (commande == "info")
            return commandeInfo(args);
        if (commande == "analyse")
            return commandeAnalyse(args);
        if (commande == "auto")
            return commandeAuto(args);
        if (commande == "console")
            return commandeConsole(args);
        std::cerr << "velmora: unknown command '" << commande << "'\n" << USAGE;
        return 2;
    }
    catch (const Erreur& e)
    {
        std::cerr << "velmora: " << e.message << "\n";
        return 1;
    }
}
