#include "Aide.h"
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
// Each line of a failure, after the tool's name; its exit status.
int echec(const velmora::cli::Erreur& e)
{
    std::istringstream lignes(e.message);
    for (std::string l; std::getline(lignes, l);)
        velmora::cli::ecrireErreur("velmora: " + l);
    return e.code;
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
        std::cerr << usageGeneral();
        return CODE_USAGE;
    }
    const std::string commande = argv[1];
    const Arguments args(argv + 2, argv + argc);

    // The processor's parameter tree and timers need the framework's message manager, even
    // though nothing is shown.
    juce::ScopedJuceInitialiser_GUI framework;
    try
    {
        if (commande == "--help" || commande == "-h" || commande == "help")
        {
            ecrireSortie(usageGeneral());
            return SUCCES;
        }
        if (commande == "--version")
        {
            ecrireSortie(version() + "\n");
            return SUCCES;
        }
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
        std::cerr << "velmora: unknown command '" << afficher(commande) << "'\n" << usageGeneral();
        return CODE_USAGE;
    }
    // Unwinding, unlike an uncaught exception, removes what was being written.
    catch (const Erreur& e)
    {
        return echec(e);
    }
    catch (const std::bad_alloc&)
    {
        return echec(Erreur{"out of memory"});
    }
    catch (const std::exception& e)
    {
        return echec(Erreur{e.what()});
    }
    catch (...)
    {
        return echec(Erreur{"unexpected failure"});
    }
}
