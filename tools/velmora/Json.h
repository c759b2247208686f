#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <string>

namespace velmora::cli
{

// Non-finite values are written as null: JSON has no infinity.
inline juce::var nombre(double v)
{
    return std::isfinite(v) ? juce::var(v) : juce::var();
}

// The value as JSON text (RFC 8259), on several indented lines or on one. The framework's own
// writer is not used: it writes a BEL as "\a", which no JSON reader takes. Strings are written
// as UTF-8, control characters escaped; numbers as the framework prints them, a non-finite
// one as null; an undefined value as null.
std::string enJson(const juce::var& valeur, bool indente);

// Sets `cle` to a name or path as text (invalid bytes as U+FFFD) and, when its bytes are not
// UTF-8, `cle` + "Bytes" to those bytes in hexadecimal, which gives the exact name back.
void nommer(juce::DynamicObject& objet, const std::string& cle, const std::string& octets);

} // namespace velmora::cli
