/*
 * Finds the INST chunks of an AIFF or AIFF-C stream whose stated length runs past the end of the
 * stream. The walk checks the FORM and type words, then hops from chunk header to chunk header,
 * reading no chunk body and collecting header offsets. The starting position is noted first and
 * restored last, so the stream can go straight on to a reader.
 */
#include "ChunksAiff.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace velmora::cli
{
namespace
{
constexpr int TAILLE_ID = 4;

bool lire(juce::InputStream& flux, std::array<unsigned char, TAILLE_ID>& o)
{
    return flux.read(o.data(), TAILLE_ID) == TAILLE_ID;
}

bool est(const std::array<unsigned char, TAILLE_ID>& id, const char* nom)
{
    return std::memcmp(id.data(), nom, TAILLE_ID) == 0;
}

std::uint32_t grosBout(const std::array<unsigned char, TAILLE_ID>& o)
{
    return std::uint32_t(o[0]) << 24 | std::uint32_t(o[1]) << 16 | std::uint32_t(o[2]) << 8 |
           std::uint32_t(o[3]);
}
} // namespace

std::vector<juce::int64> chunksAiffAMasquer(juce::InputStream& flux)
{
    const juce::int64 debut = flux.getPosition(), total = flux.getTotalLength();
    std::vector<juce::int64> masques;
    std::array<unsigned char, TAILLE_ID> id{}, mot{};
    if (lire(flux, id) && est(id, "FORM") && lire(flux, mot))
    {
        // The chunks the reader walks: up to the end FORM states, whatever the file holds.
        const juce::int64 finForme = flux.getPosition() + static_cast<juce::int64>(grosBout(mot));
        if (lire(flux, id) && (est(id, "AIFF") || est(id, "AIFC")))
            while (flux.getPosition() < std::min(finForme, total))
            {
                const juce::int64 position = flux.getPosition();
                if (!lire(flux, id) || !lire(flux, mot))
                    break;
                // The length is widened to 64 bits before the sum, so it cannot wrap: an INST
                // header at offset 12 claiming 0xffffffff gives 20 + 4294967295 = 4294967315, past
                // the end of a 200-byte file.
                const juce::int64 fin =
                    flux.getPosition() + static_cast<juce::int64>(grosBout(mot));
                if (est(id, "INST") && fin > total)
                    masques.push_back(position);
                flux.setPosition(fin + (fin & 1)); // chunks start on even offsets
            }
    }
    flux.setPosition(debut);
    return masques;
}

} // namespace velmora::cli
