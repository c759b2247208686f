#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <sys/types.h>

namespace velmora::cli
{

// A file the tool writes (OUT, --save-state), so that a user's file is never lost or left
// half-written. A regular file, new or existing (through any symbolic link), is written under a
// temporary name in its own folder, checked at every write, synced and only then renamed over
// it: on any failure, or Ctrl-C, the temporary file goes and the previous file stays as it was.
// An existing device or pipe (/dev/null...) is written to directly; a folder is refused.
class FichierSortie
{
public:
    // role names the file in messages ("OUT"). Throws Erreur.
    FichierSortie(const juce::File& fichier, const std::string& role);
    // Without terminer(), removes the temporary file.
    ~FichierSortie();
    FichierSortie(const FichierSortie&) = delete;
    FichierSortie& operator=(const FichierSortie&) = delete;

    // The stream to write to, once; it may outlive nothing of this object but is usually handed
    // to a writer that owns it. Its failures are kept here.
    std::unique_ptr<juce::OutputStream> flux();
    // Throws Erreur naming the first write failure, if there was one.
    void verifier() const;
    // After the stream is gone: checks, syncs, closes and puts the file in place. Throws Erreur.
    void terminer();

    // The first write error (an errno value), 0 while none; shared with the stream.
    int erreur = 0;

private:
    [[noreturn]] void echouer(int numero, const char* quoi) const;

    std::string role, destination, temporaire;
    int descripteur = -1;
    bool direct = false, termine = false;
    mode_t modePrecedent = 0;
    bool existait = false;
    int surveillance = -1; // the signal handler's watch on the temporary file
};

} // namespace velmora::cli
