#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace velmora::cli
{

// What the pages of an Ogg Vorbis stream say about its length. The framework takes it from the
// last page the decoder finds, which is 0 when the file was cut and anything a forged page says.
struct PagesOgg
{
    juce::int64 trames = 0; // frames up to the last complete, believable page
    bool coupe = false;     // a page is cut, damaged, or claims more than its packets can hold
};

// Walks the page headers (the bodies are skipped) of a stream that starts with an Ogg page and
// carries one logical stream; nothing for anything else. The position is left at the start.
std::optional<PagesOgg> lirePagesOgg(juce::InputStream& flux);

} // namespace velmora::cli
