#pragma once

namespace tolvren
{

// A recorded passage, read-only and non-owning: one pointer per channel, every channel
// `longueur` samples long. The caller keeps the samples alive during the call. A JUCE
// AudioBuffer<float> maps onto it directly: getArrayOfReadPointers(), getNumChannels(),
// getNumSamples() and hasBeenCleared().
struct Passage
{
    const float* const* canaux = nullptr;
    int nbCanaux = 0;
    int longueur = 0;
    bool efface = false; // flagged as silent: read as zeros whatever the pointers hold
};

} // namespace tolvren
