#pragma once

namespace velmora::cli
{

// Ctrl-C, SIGTERM and a closed terminal end the tool as they would without it (exit status
// 128 + the signal's number), after removing the temporary file being written, if any.
// Installed once at start, before any other thread exists; signals the shell had the tool
// ignore stay ignored.
void installerSignaux();

// The temporary file to remove if a signal ends the tool now. `chemin` is copied; one file at a
// time, and at most PATH_MAX bytes (a longer path is refused with false).
bool surveillerTemporaire(const char* chemin);
void oublierTemporaire();

} // namespace velmora::cli
