#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>

namespace velmora::cli
{

// A file read through its path's bytes. The open never waits (a FIFO or a device left where a
// file was expected cannot hold the tool), and only a regular file is kept: what a reader
// seeks in must stay where it is. Reading keeps the first error the system reports.
class FluxFichier : public juce::InputStream
{
public:
    // `role` and the rendered path name the file in messages ("cannot read IN x: it is a
    // folder"). Throws Erreur.
    FluxFichier(const std::string& chemin, const std::string& role);
    ~FluxFichier() override;
    FluxFichier(const FluxFichier&) = delete;
    FluxFichier& operator=(const FluxFichier&) = delete;

    // The file's own error, when reading it failed (rather than ended); ok otherwise.
    juce::Result etat() const;
    dev_t appareil() const { return dev; }
    ino_t inode() const { return ino; }

    juce::int64 getTotalLength() override { return taille; }
    bool isExhausted() override { return position >= taille; }
    int read(void* destination, int octets) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition(juce::int64 nouvelle) override;

private:
    int descripteur = -1;
    juce::int64 taille = 0, position = 0;
    int erreur = 0;
    dev_t dev = 0;
    ino_t ino = 0;
};

} // namespace velmora::cli
