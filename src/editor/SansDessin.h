#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the knobs' inner sliders: the knob draws itself, so the slider draws nothing.
class SansDessin : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider(juce::Graphics&, int, int, int, int, float, float, float,
                          juce::Slider&) override
    {
    }
};

// One shared instance, alive until the plug-in is unloaded. Message thread.
SansDessin& sansDessin();
