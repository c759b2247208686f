#pragma once

#include <string>

namespace velmora::cli
{

// What the commands print as their result (tables, JSON, summaries) goes out through here, so
// that a write that fails (a full disk behind a redirection, a closed descriptor) is an error
// with exit status 1 rather than a result silently lost. Throws Erreur.
void ecrireSortie(const std::string& texte);

// One line on stderr ("\n" added), in one write: lines from several sources (warnings, a
// progress bar, stdout in the same terminal or file) never cut into each other.
void ecrireErreur(const std::string& ligne);

} // namespace velmora::cli
