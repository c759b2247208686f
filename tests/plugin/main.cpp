#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// The processor's parameter tree, timers and hosting classes need the framework's message
// manager; one initialiser for the whole run.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
