/*
 * Walks the chunk headers of a RIFF or RF64 stream and notes the offsets of those to be hidden,
 * and whether the audio data comes ahead of its format. The two forms differ in where the sizes
 * come from: the header's 32-bit words, or the 64-bit ones of the ds64 chunk, which has to come
 * first. One loop then serves both, and every return goes through a closure that puts the stream
 * back where it was.
 */
#include "ChunksWav.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace velmora::cli
{
namespace
{
constexpr int TAILLE_DS64_MIN = 28;

// The chunks the framework's reader reads and then steps over by their length; any other
// chunk of length 0 ends its walk.
constexpr const char* CONNUS[] = {"fmt ", "data", "bext", "smpl", "inst", "INST",
                                  "cue ", "axml", "iXML", "LIST", "acid", "Trkn"};

bool lireOctets(juce::InputStream& flux, void* o, int n)
{
    return flux.read(o, n) == n;
}

// Works from the last byte down, so the first byte ends up least significant: 10 02 00 00 gives
// 0x210, or 528. n must be 8 at most, or the high bytes would be shifted out.
std::uint64_t petitBout(const unsigned char* o, int n)
{
    std::uint64_t v = 0;
    for (int i = n; --i >= 0;)
        v = (v << 8) | o[i];
    return v;
}

bool est(const std::array<unsigned char, 4>& id, const char* nom)
{
    return std::memcmp(id.data(), nom, 4) == 0;
}
} // namespace

std::optional<ChunksWav> lireChunksWav(juce::InputStream& flux)
{
    const juce::int64 debut = flux.getPosition(), total = flux.getTotalLength();
    std::array<unsigned char, 4> id{};
    std::array<unsigned char, 8> mot{};
    const auto fin = [&](std::optional<ChunksWav> r)
    {
        flux.setPosition(debut);
        return r;
    };

    if (!lireOctets(flux, id.data(), 4) || !lireOctets(flux, mot.data(), 4))
        return fin({});
    const bool rf64 = est(id, "RF64");
    if (!rf64 && !est(id, "RIFF"))
        return fin({});
    const juce::int64 debutRiff = flux.getPosition();
    std::uint64_t finRiff =
        rf64 ? 0 : petitBout(mot.data(), 4) + static_cast<std::uint64_t>(debutRiff);
    if (!lireOctets(flux, id.data(), 4) || !est(id, "WAVE"))
        return fin({});

    // From here on the stream counts as WAV: an RF64 file without a usable ds64 chunk yields an
    // empty result, not nullopt.
    ChunksWav chunks;
    std::int64_t longueurDonnees = 0;
    if (rf64)
    {
        // The 64-bit sizes; without them the reader walks no chunk at all.
        if (!lireOctets(flux, id.data(), 4) || !est(id, "ds64") || !lireOctets(flux, mot.data(), 4))
            return fin(chunks);
        const auto longueur = petitBout(mot.data(), 4);
        if (longueur < TAILLE_DS64_MIN)
            return fin(chunks);
        const juce::int64 finDs64 =
            flux.getPosition() + static_cast<juce::int64>(longueur + (longueur & 1));
        std::array<unsigned char, 16> tailles{};
        lireOctets(flux, tailles.data(), 16);
        finRiff = petitBout(tailles.data(), 8) + static_cast<std::uint64_t>(debutRiff);
        longueurDonnees = static_cast<std::int64_t>(petitBout(tailles.data() + 8, 8));
        flux.setPosition(finDs64);
    }

    bool format = false, donnees = false;
    while (static_cast<std::uint64_t>(flux.getPosition()) < finRiff && flux.getPosition() < total)
    {
        const juce::int64 position = flux.getPosition();
        if (!lireOctets(flux, id.data(), 4) || !lireOctets(flux, mot.data(), 4))
            break;
        const auto longueur = petitBout(mot.data(), 4);
        // An odd length is followed by a pad byte: 5 moves the walk on by 6. The sum is done in 64
        // bits, so 0xffffffff plus its pad does not wrap to 0.
        juce::int64 finChunk =
            flux.getPosition() + static_cast<juce::int64>(longueur + (longueur & 1));
        bool connu = false;
        for (const char* c : CONNUS)
            connu = connu || est(id, c);

        if (est(id, "fmt ") || est(id, "data"))
        {
            // A reference to the flag of this kind of chunk, so setting vu below marks either
            // format or donnees.
            bool& vu = est(id, "fmt ") ? format : donnees;
            if (vu)
            {
                chunks.masques.push_back(position);
                connu = false; // the reader now sees an unknown chunk
            }
            else if (est(id, "data"))
            {
                chunks.donneesAvantFormat = !format;
                // Past the end is past the end, however far: no sum that could overflow.
                if (rf64 && longueurDonnees > 0)
                    finChunk = flux.getPosition() +
                               std::min<std::int64_t>(longueurDonnees, total + 1) +
                               (longueurDonnees & 1);
            }
            vu = true;
        }
        else if (connu && flux.getPosition() + static_cast<juce::int64>(longueur) > total)
        {
            chunks.masques.push_back(position);
            connu = false;
        }
        // A length of 0 puts finChunk right after the header, and the walk stops there unless the
        // chunk is a known one. Hidden chunks had connu cleared above, so they follow the same
        // rule.
        if (!connu && finChunk <= flux.getPosition())
            break;
        flux.setPosition(finChunk);
    }
    return fin(chunks);
}

} // namespace velmora::cli
