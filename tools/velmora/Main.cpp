#include "Chemins.h"
#include "Commandes.h"
#include "Options.h"
#include "Signaux.h"
#include "SortieStandard.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>
#include <new>
#include <sstream>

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
    "IN: WAV, AIFF, FLAC or Ogg Vorbis, mono or stereo, " +
    velmora::cli::plageDesFrequences() + ". OUT: WAV, 24-bit or 32-bit float.\n";

// Each line of a failure, after the tool's name.
int echec(const std::string& message)
{
    std::istringstream lignes(message);
    for (std::string l; std::getline(lignes, l);)
        std::cerr << "velmora: " << l << "\n";
    return 1;
}
} // namespace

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
        try
        {
            ecrireSortie(USAGE);
            return 0;
        }
        catch (const Erreur& e)
        {
            return echec(e.message);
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
        std::cerr << "velmora: unknown command '" << afficher(commande) << "'\n" << USAGE;
        return 2;
    }
    // Unwinding, unlike an uncaught exception, removes what was being written.
    catch (const Erreur& e)
    {
        return echec(e.message);
    }
    catch (const std::bad_alloc&)
    {
        return echec("out of memory");
    }
    catch (const std::exception& e)
    {
        return echec(e.what());
    }
    catch (...)
    {
        return echec("unexpected failure");
    }
}
