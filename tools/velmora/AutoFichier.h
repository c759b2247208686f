#pragma once

#include "Entree.h"

#include "processor/VelmoraProcessor.h"

#include "auto/CalculAuto.h"

#include <functional>
#include <optional>
#include <string>

namespace velmora::cli
{

// What an Auto run on a file decided, beside the settings it applied.
struct IssueAuto
{
    juce::String texte;  // the status line as the window shows it
    juce::String erreur; // the French reason on failure, empty on success
    // When Auto heard too little: what it needs, in the tool's words (the window's reason tells
    // a user to click Auto); empty otherwise.
    std::string besoin;
    std::optional<saturateur::Analyse> analyse;
};

// Plays the file from its start into the processor's Auto controller in blocks of 512 (as a
// host would, while the user clicked Auto), then lets the controller compute and apply its
// settings to the processor's parameters. The processor must already be prepared at the file's
// rate. avancer, when given, is told the frames played so far. Any thread, playing the host's
// audio thread, while the message thread dispatches.
IssueAuto lancerAuto(VelmoraProcessor& p, Entree& entree, const std::string& nomPiste,
                     const std::function<void(juce::int64)>& avancer = {});

} // namespace velmora::cli
