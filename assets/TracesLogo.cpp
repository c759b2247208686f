// The logo icon's paths as SVG path data (y grows downwards). Each bar and pill is a capsule:
// straight sides, closed at both ends by half circles of radius 3.5.
#include "editor/Ressources.h"

namespace saturateur::traces
{
// Nine bars, left edges at 4.5 + 10.5 i, 7 wide, from their tops down to y 86.5: a symmetric
// arch.
const char* const BARRES =
    "M4.5 86.5L4.5 67.5A3.5 3.5 0 0 1 11.5 67.5L11.5 86.5A3.5 3.5 0 0 1 4.5 86.5Z"
    "M15 86.5L15 43.5A3.5 3.5 0 0 1 22 43.5L22 86.5A3.5 3.5 0 0 1 15 86.5Z"
    "M25.5 86.5L25.5 29.5A3.5 3.5 0 0 1 32.5 29.5L32.5 86.5A3.5 3.5 0 0 1 25.5 86.5Z"
    "M36 86.5L36 27.5A3.5 3.5 0 0 1 43 27.5L43 86.5A3.5 3.5 0 0 1 36 86.5Z"
    "M46.5 86.5L46.5 26.5A3.5 3.5 0 0 1 53.5 26.5L53.5 86.5A3.5 3.5 0 0 1 46.5 86.5Z"
    "M57 86.5L57 27.5A3.5 3.5 0 0 1 64 27.5L64 86.5A3.5 3.5 0 0 1 57 86.5Z"
    "M67.5 86.5L67.5 29.5A3.5 3.5 0 0 1 74.5 29.5L74.5 86.5A3.5 3.5 0 0 1 67.5 86.5Z"
    "M78 86.5L78 43.5A3.5 3.5 0 0 1 85 43.5L85 86.5A3.5 3.5 0 0 1 78 86.5Z"
    "M88.5 86.5L88.5 67.5A3.5 3.5 0 0 1 95.5 67.5L95.5 86.5A3.5 3.5 0 0 1 88.5 86.5Z";

// Three pills over the three middle bars.
const char* const PASTILLES =
    "M36 17.5L36 15.5A3.5 3.5 0 0 1 43 15.5L43 17.5A3.5 3.5 0 0 1 36 17.5Z"
    "M46.5 16.5L46.5 13.5A3.5 3.5 0 0 1 53.5 13.5L53.5 16.5A3.5 3.5 0 0 1 46.5 16.5Z"
    "M57 17.5L57 15.5A3.5 3.5 0 0 1 64 15.5L64 17.5A3.5 3.5 0 0 1 57 17.5Z";
} // namespace saturateur::traces
