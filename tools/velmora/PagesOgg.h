#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace velmora::cli
{

// What the pages of an Ogg Vorbis file say about its first stream. The framework takes the
// length from the last page the decoder finds, which is 0 when the file was cut and anything a
// forged page says; and it decodes a chained file (streams one after the other, as `cat a.ogg
// b.ogg` makes) with the first stream's channel count, reading past its buffers when a later
// stream has fewer.
struct PagesOgg
{
    juce::int64 trames = 0; // frames up to the last complete, believable page
    bool coupe = false;     // a page is cut, damaged, or claims more than its packets can hold
    // Several streams interleaved from the start (multiplexed): their length is left to the
    // decoder, and trames and coupe say nothing.
    bool multiplexe = false;
    // Where a stream chained after the first begins, if one does: the decoder is only given
    // the bytes before it.
    std::optional<juce::int64> finPremierFlux;
};

// Walks the page headers (the bodies are skipped) of a stream that starts with an Ogg page;
// nothing for anything else. The position is left at the start.
std::optional<PagesOgg> lirePagesOgg(juce::InputStream& flux);

} // namespace velmora::cli
