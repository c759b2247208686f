#pragma once

#include <juce_core/juce_core.h>

namespace velmora::cli
{

// Whether two paths name one file, whatever links, "..", hard links or spelling lead there: the
// same device and inode when both exist; when neither does yet, the same name in the same
// folder (so that writing one would create the other).
bool memeFichier(const juce::File& a, const juce::File& b);

} // namespace velmora::cli
