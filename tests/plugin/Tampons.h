#pragma once

// Bit-exact comparison of two audio buffers, for the null and block-split tests.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

namespace essai
{

// Same shape and the same bits in every sample (so -0 differs from 0, and NaN equals its copy).
inline bool identiques(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp(a.getReadPointer(c), b.getReadPointer(c),
                        sizeof(float) * static_cast<size_t>(a.getNumSamples())) != 0)
            return false;
    return true;
}

} // namespace essai
