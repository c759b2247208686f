#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace velmora::cli
{

// The framework's AIFF reader believes an "INST" chunk's length and allocates that much: 4 GB
// for a 200-byte file whose INST chunk claims it. Where the identifiers stand of the INST
// chunks that do not end within the file, to be shown to the reader as "JUNK" (CHUNK_IGNORE),
// which it steps over; the audio is in "SSND", whose length past the end the reader bounds
// itself. Empty for a stream that is not an AIFF or AIFF-C file. The position is left at the
// start.
std::vector<juce::int64> chunksAiffAMasquer(juce::InputStream& flux);

} // namespace velmora::cli
