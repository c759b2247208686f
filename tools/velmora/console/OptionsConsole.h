#pragma once

#include "Commandes.h"

namespace velmora::console
{

struct OptionsConsole
{
    int port = 0;          // --port; 0: the plug-ins' first free port
    bool json = false;     // --json
    double secondes = 0.0; // --for; 0: until the user quits
};

// Longest --for: about a year, far past any session, and exact in milliseconds as a double.
inline constexpr double SECONDES_MAX = 3.2e7;

// The arguments after "console"; throws cli::Erreur on a bad option or value.
OptionsConsole lireOptionsConsole(const cli::Arguments& args);

} // namespace velmora::console
