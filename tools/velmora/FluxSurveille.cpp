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

FluxSurveille::FluxSurveille(std::unique_ptr<juce::InputStream> s) : source(std::move(s))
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
        // A zero total means "unknown" to the decoder.
        std::string zero(FIN_TOTAL_FLAC - DEBUT_TOTAL_FLAC, '\0');
        zero[0] = static_cast<char>(t[DEBUT_TOTAL_FLAC] & 0xf0);
        masquer(debut + DEBUT_TOTAL_FLAC, std::move(zero));
    }
    source->setPosition(debut);
}

void FluxSurveille::masquer(juce::int64 debut, std::string octets)
{
    // Kept in order, for the search in read: a file may hold many chunks to mask.
    const auto apres = std::upper_bound(masques.begin(), masques.end(), debut,
                                        [](juce::int64 d, const Masque& m) { return d < m.debut; });
    masques.insert(apres, {debut, std::move(octets)});
}

int FluxSurveille::read(void* destination, int octets)
{
    const auto debut = source->getPosition();
    const int n = source->read(destination, octets);
    demandes += std::max(octets, 0);
    livres += std::max(n, 0);
    auto* o = static_cast<char*>(destination);
    // Masks never overlap: the first that may reach this read is the last starting before it.
    auto m = std::upper_bound(masques.begin(), masques.end(), debut,
                              [](juce::int64 d, const Masque& x) { return d < x.debut; });
    if (m != masques.begin())
        --m;
    for (; m != masques.end() && m->debut < debut + n; ++m)
    {
        const auto fin = m->debut + static_cast<juce::int64>(m->octets.size());
        for (auto i = std::max(debut, m->debut); i < std::min<juce::int64>(debut + n, fin); ++i)
            o[i - debut] = m->octets[static_cast<size_t>(i - m->debut)];
    }
    return n;
}

} // namespace velmora::cli
