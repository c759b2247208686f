#pragma once

#include <functional>

namespace velmora::cli
{

// Ctrl-C, SIGTERM, SIGQUIT and a closed terminal end the tool as they would without it (exit
// status 128 + the signal's number), after removing the named temporary files being written,
// if any. Installed once at start, before any other thread exists; signals the shell had the
// tool ignore stay ignored. (Files written without a name until they are complete need no
// removing: the system drops them with the process, however it ends.)
void installerSignaux();

// How many temporary files can be watched at once: one per batch worker, the report and a
// picture.
inline constexpr int TEMPORAIRES_MAX = 72;

// Creates a named temporary file by calling `creer` (false with errno set when it fails), so
// that a signal ending the tool at any moment either comes before the file exists or finds it
// and removes it; once the tool is ending, nothing more is created. `chemin` is copied, at
// most PATH_MAX bytes. Returns the watch's number for oublierTemporaire, or -1 with errno set:
// creer's own error, ENAMETOOLONG, EMFILE when TEMPORAIRES_MAX files are already watched, or
// EINTR when the tool is ending. Any thread.
int creerTemporaire(const char* chemin, const std::function<bool()>& creer);
// Once the file is renamed or removed.
void oublierTemporaire(int numero);

// Whether a progress line is on the terminal: a signal that ends the tool clears it first, so
// that the shell's prompt does not come after a half-drawn bar.
void ligneDeProgression(bool affichee);

} // namespace velmora::cli
