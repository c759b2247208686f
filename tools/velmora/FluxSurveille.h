#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace velmora::cli
{

// The input stream an audio reader is given, seen from outside: how many bytes the reader asked
// for and how many the file really had, and the errors the file reported. For a FLAC stream it
// also hides the total length its header states, so that the decoder counts the frames itself
// and a header that promises more than the file holds never sends reading past the real end.
class FluxSurveille : public juce::InputStream
{
public:
    explicit FluxSurveille(std::unique_ptr<juce::InputStream> source);

    // The frame count the FLAC header states (0 meaning unknown), or nothing for other streams.
    std::optional<std::uint64_t> longueurFlac() const { return totalFlac; }

    // Bytes asked for and delivered since the last call to remettreCompte.
    void remettreCompte() { demandes = livres = 0; }
    std::int64_t octetsDemandes() const { return demandes; }
    std::int64_t octetsLivres() const { return livres; }
    // The file's own error, when reading it failed (rather than ended); ok otherwise.
    juce::Result etat() const;

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    int read(void* destination, int octets) override;
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition(juce::int64 position) override { return source->setPosition(position); }

private:
    void masquerTotal(char* octets, juce::int64 debut, int n) const;

    std::unique_ptr<juce::InputStream> source;
    juce::FileInputStream* fichier; // source, when it is a file
    std::optional<std::uint64_t> totalFlac;
    std::int64_t demandes = 0, livres = 0;
};

} // namespace velmora::cli
