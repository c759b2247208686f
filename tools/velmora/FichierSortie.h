#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <sys/types.h>

namespace velmora::cli
{

class FluxDescripteur;

// Why a path cannot be written as the tool writes (see FichierSortie), in words that follow
// "cannot write ROLE PATH: "; empty when it can. Nothing is created.
std::string obstacleALEcriture(const std::string& chemin);

// A file the tool writes (OUT, --save-state, the report, a picture), so that a user's file is
// never lost or left half-written. A regular file, new or existing (through any symbolic link),
// is written to a file of its own in the same folder, checked at every write and synced, then
// put in its place by a rename: on any failure, or Ctrl-C, the previous file stays as it was.
// Where the file system allows it, that file has no name until it is complete (O_TMPFILE), so
// not even SIGKILL or a crash can leave it behind; elsewhere it has a temporary name within the
// file system's limit, which the signal handler removes. An existing file the user may not
// write to (mode 444...) is refused, as cp and sox refuse it. An existing device or pipe
// (/dev/null...) is written to directly, and so is "-", stdout (unless it is a terminal); a
// folder is refused.
class FichierSortie
{
public:
    // The path's bytes, and its role in messages ("OUT"). Throws Erreur.
    FichierSortie(const std::string& chemin, const std::string& role);
    // Without terminer(), removes what was written.
    ~FichierSortie();
    FichierSortie(const FichierSortie&) = delete;
    FichierSortie& operator=(const FichierSortie&) = delete;

    // The stream to write to, once; usually handed to a writer that owns it. Its failures are
    // kept here.
    std::unique_ptr<juce::OutputStream> flux();
    // Throws Erreur naming the first write failure, if there was one.
    void verifier() const;
    // After the stream is gone: checks, syncs, closes and puts the file in place. Throws Erreur.
    void terminer();

    // Whether what is written can be gone back over (a file, not a pipe): a header written first
    // is then completed at the end.
    bool peutRevenir() const;
    // Replaces bytes already written at `position` that are still in the stream's buffer (a
    // header, before any data went out); false when they are not. The stream must still exist.
    bool remplacer(juce::int64 position, const std::string& octets);
    // The bytes written so far to the stream flux() made.
    juce::int64 position() const;
    // The n bytes at `position` while they are still in the stream's buffer; empty otherwise.
    std::string dejaEcrit(juce::int64 position, size_t n) const;
    // Writes bytes at `position` of a file that can be gone back over, once the stream is gone;
    // a failure is kept like a write's.
    void reecrire(juce::int64 position, const std::string& octets);

    // The first write error (an errno value), 0 while none; shared with the stream.
    int erreur = 0;

private:
    [[noreturn]] void echouer(int numero, const char* quoi) const;
    void ouvrirAvecNom();
    std::string nomTemporaire(int essai) const;

    std::string role, affiche, destination, temporaire;
    int descripteur = -1;
    bool direct = false, sansNom = false, termine = false;
    mode_t modePrecedent = 0;
    bool existait = false;
    int surveillance = -1;               // the signal handler's watch on the temporary name
    FluxDescripteur* fluxCree = nullptr; // the stream flux() made, owned by its user
};

} // namespace velmora::cli
