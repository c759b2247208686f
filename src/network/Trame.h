#pragma once

#include "network/LecteurTrames.h"

#include <juce_core/juce_core.h>

#include <string>

namespace tolvren::reseau
{

// The message as one frame: header, then the single-line JSON text in UTF-8 without a
// terminating zero. Messages longer than CHARGE_MAX give an empty text (nothing to send): the
// peer would refuse them.
std::string trameDe(const juce::var& message);

} // namespace tolvren::reseau
