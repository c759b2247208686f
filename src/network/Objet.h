#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace tolvren::reseau
{

// A new JSON object with these properties, in this order (the order they are written in).
juce::var objet(std::initializer_list<std::pair<juce::Identifier, juce::var>> proprietes);

} // namespace tolvren::reseau
