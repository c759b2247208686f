#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace velmora::cli
{

// Non-finite values are written as null: JSON has no infinity.
inline juce::var nombre(double v)
{
    return std::isfinite(v) ? juce::var(v) : juce::var();
}

} // namespace velmora::cli
