#include "PagesOgg.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace velmora::cli
{
namespace
{
constexpr int EN_TETE = 27; // "OggS", version, type, granule, serial, sequence, CRC, segments
constexpr unsigned char DEBUT_DE_FLUX = 0x02; // the type flag of a stream's first page
// A Vorbis packet decodes to at most half of the largest block, 8192 samples.
constexpr juce::int64 TRAMES_MAX_PAR_PAQUET = 4096;
constexpr juce::int64 SANS_GRANULE = -1; // a page on which no packet ends

std::uint64_t petitBout(const unsigned char* o, int n)
{
    std::uint64_t v = 0;
    for (int i = n; --i >= 0;)
        v = (v << 8) | o[i];
    return v;
}
} // namespace

std::optional<PagesOgg> lirePagesOgg(juce::InputStream& flux)
{
    const juce::int64 debut = flux.getPosition(), total = flux.getTotalLength();
    std::optional<PagesOgg> pages;
    // The streams that start together at the head of the file: the first one is measured.
    std::vector<std::uint64_t> series;
    bool enTete = true;
    juce::int64 position = debut, paquetsSansGranule = 0;
    std::array<unsigned char, EN_TETE> t{};
    std::array<unsigned char, 255> segments{};

    while (position < total)
    {
        flux.setPosition(position);
        const bool lu = flux.read(t.data(), EN_TETE) == EN_TETE && t[0] == 'O' && t[1] == 'g' &&
                        t[2] == 'g' && t[3] == 'S';
        if (!pages.has_value())
        {
            if (!lu)
                break; // not Ogg
            pages = PagesOgg{};
        }
        const int n = lu ? t[26] : 0;
        if (!lu || flux.read(segments.data(), n) != n)
        {
            pages->coupe = true;
            break;
        }
        const auto serie = petitBout(&t[14], 4);
        const bool premierePage = (t[5] & DEBUT_DE_FLUX) != 0;
        enTete = enTete && premierePage;
        if (enTete || series.empty())
            series.push_back(serie);
        else if (std::find(series.begin(), series.end(), serie) == series.end())
        {
            // A stream that did not start with the others: the next link of a chain.
            pages->finPremierFlux = position;
            break;
        }
        pages->multiplexe = series.size() > 1;

        juce::int64 corps = 0, paquets = 0;
        for (int i = 0; i < n; ++i)
        {
            corps += segments[static_cast<size_t>(i)];
            paquets += segments[static_cast<size_t>(i)] < 255 ? 1 : 0;
        }
        const juce::int64 fin = position + EN_TETE + n + corps;
        if (serie == series.front())
        {
            const auto granule = static_cast<juce::int64>(petitBout(&t[6], 8));
            paquetsSansGranule += paquets;
            if (fin > total ||
                (granule != SANS_GRANULE &&
                 (granule < pages->trames ||
                  granule > pages->trames + TRAMES_MAX_PAR_PAQUET * paquetsSansGranule)))
            {
                pages->coupe = true;
                break;
            }
            if (granule != SANS_GRANULE)
            {
                pages->trames = granule;
                paquetsSansGranule = 0;
            }
        }
        position = fin;
    }
    flux.setPosition(debut);
    return pages;
}

} // namespace velmora::cli
