#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace velmora::cli
{

// The chunk list of a WAV file (RIFF or RF64), walked the way the framework's reader walks it.
// That reader takes the last "fmt " and the last "data" chunk, where sox and the format take
// the first of each: a file with two data chunks would lose its first. It also believes a
// metadata chunk's length: it allocates that much for "bext", "smpl", "inst" or "cue " (4 GB
// of memory for a 200 KB file whose last chunk claims 2 GB), and loops forever in a "LIST"
// chunk that runs past the end of the file.
struct ChunksWav
{
    // Where the identifiers stand of the chunks the reader must step over: the second and later
    // "fmt " and "data" chunks, and any other chunk that does not end within the file (metadata
    // only: the audio is in "data", whose length past the end the reader bounds itself). Shown
    // to the reader as "JUNK".
    std::vector<juce::int64> masques;
    // The first data chunk comes before any fmt chunk: the reader would find no audio in it.
    bool donneesAvantFormat = false;
};

// The identifier the later chunks are shown under.
inline constexpr char CHUNK_IGNORE[] = "JUNK";

// Nothing for a stream that is not a WAV file. The position is left at the start.
std::optional<ChunksWav> lireChunksWav(juce::InputStream& flux);

} // namespace velmora::cli
