#pragma once

#include "Plages.h"
#include "Serveur.h"

#include <string_view>

// Settings sent from the console: one "regler" with "brut" per change, the value clamped to the
// parameter's range first. The table then shows what the plug-in reports back.
namespace velmora::console
{

// A value asked less than this long ago is where the next step starts, so that keys pressed
// faster than the plug-in reports back (every 250 ms) add up.
inline constexpr double DEMANDE_RECENTE_MS = 1000.0;

// Sends the value to the instance; returns the value sent (clamped), or NaN when nothing was
// sent: a parameter the instance or the console does not know, a value that is not a number,
// or a client that stopped reading.
double regler(Serveur& serveur, const Plages& plages, Client& c, std::string_view id, double valeur,
              double maintenantMs);

// Where a change of this parameter starts from: the value asked last if recent, else the one
// the instance reported; NaN when neither is known.
double valeurDeDepart(const Client& c, std::string_view id, double maintenantMs);

// The value `crans` steps away from where a change starts; for the style, cycling past the
// last one back to the first when `cycle` is set.
double valeurAuPas(const Client& c, const Plage& plage, std::string_view id, int crans, bool cycle,
                   double maintenantMs);

} // namespace velmora::console
