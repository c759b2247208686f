// traiter() must never allocate: every heap allocation of this thread is counted (its own test
// binary, since the counter replaces the global allocation functions).
#include "CompteurAllocations.h"
#include "moteur_outils.h"

#include <gtest/gtest.h>

TEST(MoteurTempsReel, TraiterNAlloueRien)
{
    static_assert(noexcept(std::declval<saturateur::Moteur&>().traiter(
        nullptr, 0, 0, std::declval<const saturateur::Reglages&>(), nullptr)));
    std::size_t construction = 0;
    {
        essai::CompteurAllocations compteur;
        saturateur::Moteur m0;
        construction = compteur.nombre();
    }
    EXPECT_EQ(construction, 0u);
    saturateur::Moteur m;

    std::vector<float> g = essai::bruit(1024, 0.9, 1), d = essai::bruit(1024, 0.9, 2);
    std::vector<float> ajout(1024);
    for (double fs : {44100.0, 96000.0, 192000.0})
    {
        m.preparer(fs, 2, 0, 0);
        essai::CompteurAllocations compteur;
        for (int bloc = 0; bloc < 40; ++bloc)
        {
            saturateur::Reglages r;
            r.style = bloc / 6;            // style changes and crossfades
            r.drive = 10.0f * (bloc % 11); // gliding drive: filter redesigns
            r.ton = bloc % 2 ? 50.0f : -50.0f;
            r.coupeBas = 10.0f + 20.0f * (bloc % 4);
            r.caractere = -100.0f + 5.0f * bloc;
            float* canaux[2] = {g.data(), bloc % 3 ? d.data() : nullptr};
            m.traiter(canaux, 2, 1024 - bloc, r, bloc % 2 ? ajout.data() : nullptr);
        }
        EXPECT_EQ(compteur.nombre(), 0u) << fs;
    }
}
