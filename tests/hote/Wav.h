#pragma once

#include <filesystem>
#include <vector>

namespace essai
{

// Stereo 32-bit float WAV files, the form `velmora render --float` writes: enough to hand the
// command-line tool a signal and read its render back without the framework.
void ecrireWav(const std::filesystem::path& chemin, const std::vector<float> (&canaux)[2],
               int frequence);
// Both channels, empty when the file is not a stereo 32-bit float WAV.
bool lireWav(const std::filesystem::path& chemin, std::vector<float> (&canaux)[2]);

} // namespace essai
