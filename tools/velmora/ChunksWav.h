#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace velmora::cli
{

// The chunk list of a WAV file (RIFF or RF64), walked the way the framework's reader walks it.
// That reader takes the last "fmt " and the last "data" chunk, where sox and the format take
// the first of each: a file with two data chunks would lose its first.
struct ChunksWav
{
    // Where the identifiers of the second and later "fmt " and "data" chunks stand; shown to
    // the reader as "JUNK", which it steps over.
    std::vector<juce::int64> suivants;
    // The first data chunk comes before any fmt chunk: the reader would find no audio in it.
    bool donneesAvantFormat = false;
};

// The identifier the later chunks are shown under.
inline constexpr char CHUNK_IGNORE[] = "JUNK";

// Nothing for a stream that is not a WAV file. The position is left at the start.
std::optional<ChunksWav> lireChunksWav(juce::InputStream& flux);

} // namespace velmora::cli
