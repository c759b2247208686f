// traiter() must never allocate: every operator new is counted (its own test binary, since
// it replaces the global allocation functions).
#include "moteur_outils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long> allocations{0};
}

void* operator new(std::size_t taille)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(taille == 0 ? 1 : taille))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t taille)
{
    return operator new(taille);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(MoteurTempsReel, TraiterNAlloueRien)
{
    static_assert(noexcept(std::declval<saturateur::Moteur&>().traiter(
        nullptr, 0, 0, std::declval<const saturateur::Reglages&>(), nullptr)));
    const long avantConstruction = allocations.load();
    saturateur::Moteur m;
    EXPECT_EQ(allocations.load(), avantConstruction);

    std::vector<float> g = essai::bruit(1024, 0.9, 1), d = essai::bruit(1024, 0.9, 2);
    std::vector<float> ajout(1024);
    for (double fs : {44100.0, 96000.0, 192000.0})
    {
        m.preparer(fs, 2, 0, 0);
        const long avant = allocations.load();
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
        EXPECT_EQ(allocations.load(), avant) << fs;
    }
}
