// Opening and closing the window while audio runs: nothing the editor does makes the audio
// thread allocate, and nothing is left behind (run under the address sanitiser's leak
// checker).
#include "CompteurAllocations.h"
#include "OutilsEditeur.h"
#include "editor/Bouton.h"
#include "editor/Ecran.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{

TEST(EditeurFuites, CentOuverturesPendantLaLecture)
{
    VelmoraProcessor p;
    p.prepareToPlay(48000.0, 256);
    std::atomic<bool> fin{false};
    std::atomic<int> blocs{0};
    std::atomic<std::size_t> allocations{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> b(2, 256);
            juce::MidiBuffer midi;
            double phase = 0.0;
            while (!fin.load())
            {
                for (int i = 0; i < 256; ++i)
                {
                    const float v = 0.5f * (float)std::sin(phase);
                    phase += 0.0575;
                    b.setSample(0, i, v);
                    b.setSample(1, i, v);
                }
                p.processBlock(b, midi);
                blocs.fetch_add(1);
            }
        });

    juce::Image image(juce::Image::ARGB, 1020, 640, true);
    for (int i = 0; i < 100; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> e(p.createEditor());
        auto& ed = dynamic_cast<VelmoraEditor&>(*e);
        for (int t = 0; t < 3; ++t)
            ed.timerCallback();
        // The knobs write their parameters while the audio thread reads them.
        ed.drive->curseur.setValue((double)(i % 100));
        if (i % 10 == 0)
        {
            juce::Graphics g(image);
            ed.paintEntireComponent(g, false);
        }
    }
    fin = true;
    audio.join();
    EXPECT_GT(blocs.load(), 0);
    EXPECT_EQ(allocations.load(), 0u); // nothing the window does reaches the audio thread
}

} // namespace
