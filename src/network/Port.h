#pragma once

namespace tolvren::reseau
{

inline constexpr int PORT_DEFAUT = 47860;
// Ports tried in each cycle: the first one and the five after it.
inline constexpr int NOMBRE_PORTS = 6;

// The first port for an environment value read as atoi reads it (leading blanks, a sign,
// digits; 0 when absent or not a number): values from 1025 up are used as they are, provided
// the six ports stay valid TCP ports; anything else gives PORT_DEFAUT.
int portDepuisTexte(const char* texte);

// The first port to try, from "TOLVREN_PORT_ESSAI", computed once per process.
int premierPort();

} // namespace tolvren::reseau
