#include "processor/VelmoraProcessor.h"

// The format wrappers call this once per instance; the host owns the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoraProcessor();
}
