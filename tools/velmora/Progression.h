#pragma once

#include <juce_core/juce_core.h>

namespace velmora::cli
{

// A progress bar on stderr when it is a terminal ("[#####      ] 42 %"), redrawn when the
// percentage changes, for a command that reads a long file (render, analyse, auto). It ends on
// a line of its own; a signal that ends the tool clears it.
class Progression
{
public:
    // Nothing is shown for a total of 0 (unknown) or when stderr is not a terminal.
    explicit Progression(juce::int64 total);
    ~Progression();
    Progression(const Progression&) = delete;
    Progression& operator=(const Progression&) = delete;

    void avancer(juce::int64 fait);
    // The work is done, whatever the total said: the bar shows 100 % (a file that held less
    // than its header promised ends early).
    void terminer();

private:
    void dessiner(int pourcent);

    juce::int64 total;
    bool actif;
    int dernier = -1;
};

} // namespace velmora::cli
