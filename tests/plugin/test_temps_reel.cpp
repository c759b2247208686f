#include "CompteurAllocations.h"
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

namespace
{

// Thousands of blocks of varying sizes, with automation and style switches between them,
// bypassed now and then: the audio thread must not touch the heap once.
TEST(TempsReel, AucuneAllocationDansProcessBlock)
{
    VelmoraProcessor p;
    p.prepareToPlay(48000.0, 512);
    // Auto listening too: its capture runs on the audio thread.
    p.autoReglage.demarrer();
    juce::AudioBuffer<float> memoire(2, 8192);
    juce::MidiBuffer midi;
    juce::Random alea(99);
    const int tailles[] = {1, 7, 32, 64, 100, 256, 511, 512, 1024, 1500, 2500, 4096, 8192};

    std::size_t allocations = 0;
    for (int bloc = 0; bloc < 3000; ++bloc)
    {
        if (bloc % 5 == 0)
        {
            auto* parametre = p.getParameters()[alea.nextInt(8)];
            parametre->setValueNotifyingHost(alea.nextFloat());
        }
        if (bloc % 37 == 0)
            p.getParameters()[0]->setValueNotifyingHost(alea.nextFloat());

        const int n = tailles[alea.nextInt(static_cast<int>(std::size(tailles)))];
        for (int c = 0; c < 2; ++c)
        {
            float* x = memoire.getWritePointer(c);
            for (int i = 0; i < n; ++i)
                x[i] = 0.8f * (alea.nextFloat() * 2.0f - 1.0f);
        }

        essai::CompteurAllocations compteur;
        juce::AudioBuffer<float> vue(memoire.getArrayOfWritePointers(), 2, n);
        if (bloc % 50 < 5)
            p.processBlockBypassed(vue, midi);
        else
            p.processBlock(vue, midi);
        allocations += compteur.nombre();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(p.autoReglage.lireProgression(), 0.99f);
}

TEST(TempsReel, LeCompteurVoitLesAllocations)
{
    essai::CompteurAllocations compteur;
    auto* v = new std::vector<int>(100);
    delete v;
    EXPECT_GE(compteur.nombre(), 2u);
}

} // namespace
