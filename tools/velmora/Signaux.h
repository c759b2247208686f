#pragma once

namespace velmora::cli
{

// Ctrl-C, SIGTERM and a closed terminal end the tool as they would without it (exit status
// 128 + the signal's number), after removing the temporary files being written, if any.
// Installed once at start, before any other thread exists; signals the shell had the tool
// ignore stay ignored.
void installerSignaux();

// How many temporary files can be watched at once: one per batch worker, the report and a
// picture.
inline constexpr int TEMPORAIRES_MAX = 72;

// A temporary file to remove if a signal ends the tool now. `chemin` is copied, at most
// PATH_MAX bytes. Returns the watch's number for oublierTemporaire, or -1 when the path is too
// long or TEMPORAIRES_MAX files are already watched. Any thread.
int surveillerTemporaire(const char* chemin);
void oublierTemporaire(int numero);

} // namespace velmora::cli
