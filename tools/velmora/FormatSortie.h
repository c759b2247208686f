#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>

namespace velmora::cli
{

// The formats OUT is written in, as sox and ffmpeg choose them: by the file's extension.
enum class FormatSortie
{
    Wav,
    Aiff,
    Flac
};

// OUT's format: its extension's (.wav; .aif, .aiff; .flac; in any case), WAV for "-" (stdout)
// and for an existing device, pipe or folder named without one (a folder is refused later). Any
// other name is refused before any work, with a usage Erreur: the tool would otherwise write one
// format under another's name.
FormatSortie formatDeSortie(const std::string& chemin);

// A writer of that format on `flux`, which it takes on success: 24-bit, or 32-bit float (WAV
// only, refused otherwise). A WAV header needs more (EnTeteWav.h). Throws Erreur.
std::unique_ptr<juce::AudioFormatWriter> creerEcrivain(FormatSortie format,
                                                       std::unique_ptr<juce::OutputStream>& flux,
                                                       double frequence, int canaux, bool flottant);

} // namespace velmora::cli
