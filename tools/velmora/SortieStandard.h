#pragma once

#include <string>

namespace velmora::cli
{

// What the commands print as their result (tables, JSON, summaries) goes out through here, so
// that a write that fails (a full disk behind a redirection, a closed descriptor) is an error
// with exit status 1 rather than a result silently lost. Throws Erreur.
void ecrireSortie(const std::string& texte);

} // namespace velmora::cli
