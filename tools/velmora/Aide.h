#pragma once

#include <optional>
#include <string>

namespace velmora::cli
{

// "velmora 1.0.0".
std::string version();

// The whole tool's usage: its commands, where each one's help is, the exit statuses.
std::string usageGeneral();

// A command's help (`velmora COMMAND --help`), its parameter options read from the plug-in's
// own parameters; nothing for an unknown command. Message thread.
std::optional<std::string> aideDeLaCommande(const std::string& commande);

// Prints the command's help on stdout; the exit status. Throws Erreur when stdout fails.
int afficherAide(const std::string& commande);

} // namespace velmora::cli
