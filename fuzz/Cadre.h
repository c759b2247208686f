#pragma once

#include "processor/VelmoraProcessor.h"

#include <cstddef>
#include <cstdint>
#include <string>

// libFuzzer's entry point, defined once per target.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille);

// What every fuzz target shares: the framework set up once per process, long-lived processors
// (building one per input would spend the run starting and stopping threads), and the checks.
namespace velmora::fuzz
{

// The index-th processor of the run (0 or 1), created on first use on the fuzzer's thread,
// which is the message thread. Everything is torn down in order when the run exits.
VelmoraProcessor& processeur(int index);

// The state blob of a fresh instance: loading it puts a processor back to a fresh state.
const juce::MemoryBlock& etatNeuf();

// Prints the reason and aborts, which libFuzzer reports as a crash with its input.
[[noreturn]] void echec(const std::string& raison);

// Every parameter finite and inside its range, raw and normalised.
void verifierPlages(VelmoraProcessor& p, const char* quand);

} // namespace velmora::fuzz
