#pragma once

#include "Entree.h"

#include "processor/VelmoraProcessor.h"

#include "auto/CalculAuto.h"

#include <optional>

namespace velmora::cli
{

// What an Auto run on a file decided, beside the settings it applied.
struct IssueAuto
{
    juce::String texte;  // the status line as the window shows it
    juce::String erreur; // the French reason on failure, empty on success
    std::optional<saturateur::Analyse> analyse;
};

// Plays the file from its start into the processor's Auto controller in blocks of 512 (as a
// host would, while the user clicked Auto), then lets the controller compute and apply its
// settings to the processor's parameters. The processor must already be prepared at the file's
// rate. Any thread, playing the host's audio thread, while the message thread dispatches.
IssueAuto lancerAuto(VelmoraProcessor& p, Entree& entree, const std::string& nomPiste);

} // namespace velmora::cli
