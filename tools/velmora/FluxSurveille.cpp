#include "FluxSurveille.h"

#include <algorithm>
#include <array>

namespace velmora::cli
{
namespace
{
// "fLaC", then the first metadata block's header (type 0: STREAMINFO, 34 bytes), then
// STREAMINFO, whose 36-bit total sample count ends it at byte 26 (low nibble of byte 21, then
// bytes 22 to 25).
constexpr int DEBUT_TOTAL_FLAC = 21;
constexpr int FIN_TOTAL_FLAC = 26;
constexpr int LONGUEUR_STREAMINFO = 34;
} // namespace

FluxSurveille::FluxSurveille(std::unique_ptr<juce::InputStream> s)
    : source(std::move(s)), fichier(dynamic_cast<juce::FileInputStream*>(source.get()))
{
    const auto debut = source->getPosition();
    std::array<unsigned char, FIN_TOTAL_FLAC> t{};
    if (source->read(t.data(), FIN_TOTAL_FLAC) == FIN_TOTAL_FLAC && t[0] == 'f' && t[1] == 'L' &&
        t[2] == 'a' && t[3] == 'C' && (t[4] & 0x7f) == 0 && t[5] == 0 && t[6] == 0 &&
        t[7] == LONGUEUR_STREAMINFO)
    {
        std::uint64_t total = t[DEBUT_TOTAL_FLAC] & 0x0fu;
        for (int i = DEBUT_TOTAL_FLAC + 1; i < FIN_TOTAL_FLAC; ++i)
            total = (total << 8) | t[static_cast<size_t>(i)];
        totalFlac = total;
    }
    source->setPosition(debut);
}

juce::Result FluxSurveille::etat() const
{
    return fichier != nullptr ? fichier->getStatus() : juce::Result::ok();
}

int FluxSurveille::read(void* destination, int octets)
{
    const auto debut = source->getPosition();
    const int n = source->read(destination, octets);
    demandes += std::max(octets, 0);
    livres += std::max(n, 0);
    if (totalFlac.has_value() && n > 0)
        masquerTotal(static_cast<char*>(destination), debut, n);
    return n;
}

// A zero total means "unknown" to the decoder.
void FluxSurveille::masquerTotal(char* octets, juce::int64 debut, int n) const
{
    for (juce::int64 i = std::max<juce::int64>(debut, DEBUT_TOTAL_FLAC);
         i < std::min<juce::int64>(debut + n, FIN_TOTAL_FLAC); ++i)
    {
        char& c = octets[i - debut];
        c = i == DEBUT_TOTAL_FLAC ? static_cast<char>(c & 0xf0) : '\0';
    }
}

} // namespace velmora::cli
