#pragma once

#include <juce_core/juce_core.h>

namespace velmora::cli
{

class FichierSortie;

// What the framework's WAV writer leaves undone, done on the bytes it writes. Its header for
// one or two channels without metadata is 104 bytes (RIFF, WAVE, a JUNK chunk kept for an RF64
// header, a 16-byte fmt chunk, data), checked before anything is changed:
// - float data gets the header sox writes and expects of it, WAVE_FORMAT_IEEE_FLOAT in an
//   18-byte fmt chunk (its extension empty) and a fact chunk, in the same 104 bytes (the
//   framework writes a bare 16-byte fmt chunk, which sox warns about, as it does about the
//   extensible form for float);
// - on a pipe, which cannot be gone back over to complete the header at the end, the header
//   states the length at once: the frames announced (sox and ffmpeg then read every frame
//   without a warning), or "unknown" (all ones, ffmpeg's own form, read to the end) when that
//   is not known or does not fit.

// Right after the writer was made, its header still in the stream's buffer.
void preparerEnTeteWav(FichierSortie& sortie, double frequence, int canaux, bool flottant,
                       juce::int64 tramesAnnoncees);

// Once the writer has gone, having completed its header: a float file that could be gone back
// over gets its header with the frames written (a file of 4 GiB of data or more keeps the
// framework's RF64 header).
void completerEnTeteWav(FichierSortie& sortie, double frequence, int canaux, bool flottant,
                        juce::int64 trames);

} // namespace velmora::cli
