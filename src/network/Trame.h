#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>

namespace tolvren::reseau
{

// Frame header: this magic number, then the payload length, both little-endian 32-bit.
inline constexpr std::uint32_t MAGIE = 0x544F4C56u;

// The message as single-line JSON text in UTF-8, without a terminating zero.
juce::MemoryBlock octetsDe(const juce::var& message);

// Writes one frame; false when the write failed or was cut short. A peer that has gone away
// must not kill the host, so the broken-pipe signal is kept from the process during the write.
bool envoyerTrame(juce::InterprocessConnection& connexion, const juce::MemoryBlock& octets);

} // namespace tolvren::reseau
