#pragma once

// Assets embedded in the core; their sources live under assets/.

namespace decorclair
{
// The window's background picture, a 2040 x 1280 JPEG: assets/decor_clair.jpg, embedded at
// build time by the framework's binary-data tool (its generated header stays inside the core).
const void* donnees();
int tailleDonnees();
} // namespace decorclair

namespace saturateur::traces
{
// SVG path data, y growing downwards. BARRES: the nine capsules of the icon; PASTILLES: the
// three pills above the middle bars; MOT: the wordmark in font units, baseline at y 0.
extern const char* const BARRES;
extern const char* const PASTILLES;
extern const char* const MOT;
} // namespace saturateur::traces
