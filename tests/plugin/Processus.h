#pragma once

// Runs the built command-line tool the way a shell would, with what the tests need beyond a
// plain run: a folder to run in, a file-size limit, a signal sent while it runs, stdout sent to
// a file, an unprivileged user.
#include "Fichiers.h"

#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace essai
{

struct Lancement
{
    std::string dossier;                 // working folder; empty: the test's own
    rlim_t limiteTaille = RLIM_INFINITY; // RLIMIT_FSIZE, bytes
    int signal = 0;                      // sent once `quand` holds
    std::function<bool(pid_t)> quand;    // polled every few milliseconds with the tool's pid
    int secondesMax = 300;               // watchdog: killed after this, code -1
    std::string sortieVers;              // stdout opened on this file ("/dev/full") when set
    // Run as the unprivileged user "nobody" when the tests run as root, whom permissions do
    // not stop; as the tests' own user otherwise.
    bool sansPrivileges = false;
};

// The exit status as a shell reports it (128 + n when signal n ended the tool), and stdout and
// stderr together. The arguments are passed as their bytes.
Resultat lancerOctets(const std::vector<std::string>& arguments, const Lancement& options = {});
Resultat lancer(const juce::StringArray& arguments, const Lancement& options = {});

// Resident memory of a process (VmRSS) in MiB, 0 when unreadable.
double memoireMo(pid_t pid);

// Whether the process holds open for writing a file of `dossier` (named or not yet named) that
// already holds data.
bool ecritDans(pid_t pid, const std::string& dossier);

} // namespace essai
