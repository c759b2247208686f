#pragma once

// Runs the built command-line tool the way a shell would, with what the tests need beyond a
// plain run: a folder to run in, a file-size limit, a signal sent while it runs.
#include "Fichiers.h"

#include <functional>
#include <string>
#include <sys/resource.h>

namespace essai
{

struct Lancement
{
    std::string dossier;                 // working folder; empty: the test's own
    rlim_t limiteTaille = RLIM_INFINITY; // RLIMIT_FSIZE, bytes
    int signal = 0;                      // sent once `quand` holds
    std::function<bool()> quand;         // polled every few milliseconds
    int secondesMax = 300;               // watchdog: killed after this, code -1
};

// The exit status as a shell reports it (128 + n when signal n ended the tool), and stdout and
// stderr together.
Resultat lancer(const juce::StringArray& arguments, const Lancement& options = {});

} // namespace essai
