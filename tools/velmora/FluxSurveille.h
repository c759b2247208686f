#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::cli
{

// The input stream an audio reader is given, seen from outside: how many bytes the reader asked
// for and how many the file really had. Some of the bytes it passes on can be replaced (masked)
// where the framework's reader would misread the file. A FLAC stream's total length, as its
// header states it, is masked from the start, so that the decoder counts the frames itself and
// a header that promises more than the file holds never sends reading past the real end.
class FluxSurveille : public juce::InputStream
{
public:
    explicit FluxSurveille(std::unique_ptr<juce::InputStream> source);

    // The frame count the FLAC header states (0 meaning unknown), or nothing for other streams.
    std::optional<std::uint64_t> longueurFlac() const { return totalFlac; }
    // From now on the bytes at `debut` read as `octets`.
    void masquer(juce::int64 debut, std::string octets);

    // Bytes asked for and delivered since the last call to remettreCompte.
    void remettreCompte() { demandes = livres = 0; }
    std::int64_t octetsDemandes() const { return demandes; }
    std::int64_t octetsLivres() const { return livres; }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    int read(void* destination, int octets) override;
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition(juce::int64 position) override { return source->setPosition(position); }

private:
    struct Masque
    {
        juce::int64 debut;
        std::string octets;
    };

    std::unique_ptr<juce::InputStream> source;
    std::optional<std::uint64_t> totalFlac;
    std::vector<Masque> masques;
    std::int64_t demandes = 0, livres = 0;
};

} // namespace velmora::cli
