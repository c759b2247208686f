// The command-line tool's float-to-PCM conversion, against the readers' scale: a sample read
// from a PCM file (its integer over 2^(bits - 1)) must come back as the same integer.
#include "EntiersPcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using velmora::cli::versEntiersPcm;

namespace
{

// The integer a converted sample holds at `bits`, and whether the bits under it are clear.
std::int32_t convertir(float x, int bits, bool& basVide)
{
    std::int32_t sortie = 0;
    versEntiersPcm(&x, &sortie, 1, bits);
    const int decalage = 32 - bits;
    basVide = decalage == 0 || (static_cast<std::uint32_t>(sortie) & ((1u << decalage) - 1u)) == 0;
    return sortie >> decalage;
}

} // namespace

// Every integer of 8 and 16-bit PCM, and across the whole 24-bit range and a 24-bit grid at 32
// bits (one in 257, and both ends), comes back as itself, in one call as the writer makes it.
TEST(EntiersPcm, ChaqueEntierRevient)
{
    for (int bits : {8, 16, 24, 32})
    {
        // Steps of pas, the grid a float holds exactly at this depth.
        const std::int64_t pas = bits == 32 ? 256 : 1, saut = bits <= 16 ? 1 : 257;
        const std::int64_t plancher = -(std::int64_t{1} << (bits - 1)),
                           plafond = (std::int64_t{1} << (bits - 1)) - pas;
        std::vector<std::int64_t> entiers;
        for (std::int64_t q = plancher; q <= plafond; q += pas * saut)
            entiers.push_back(q);
        for (std::int64_t q : {plancher + pas, plafond - pas, plafond})
            entiers.push_back(q);
        const double echelle = std::ldexp(1.0, bits - 1);
        std::vector<float> x;
        for (std::int64_t q : entiers)
            x.push_back(static_cast<float>(static_cast<double>(q) / echelle));
        std::vector<std::int32_t> sortie(x.size());
        versEntiersPcm(x.data(), sortie.data(), x.size(), bits);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(sortie[i],
                      static_cast<std::int32_t>(entiers[i] * (std::int64_t{1} << (32 - bits))))
                << bits << ' ' << entiers[i];
    }
}

// Beyond full scale, infinities, NaN and halfway values.
TEST(EntiersPcm, BornesEtCasParticuliers)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Cas
    {
        float x;
        int bits;
        std::int32_t attendu;
    };
    const Cas cas[] = {
        {1.0f, 24, 8388607},    {1.5f, 24, 8388607},    {inf, 24, 8388607},
        {-1.0f, 24, -8388608},  {-1.5f, 24, -8388608},  {-inf, 24, -8388608},
        {nan, 24, 0},           {0.0f, 24, 0},          {-0.0f, 24, 0},
        {1.0f, 16, 32767},      {-1.0f, 16, -32768},    {1.0f, 8, 127},
        {-1.0f, 8, -128},       {1.0f, 32, 2147483647}, {-1.0f, 32, -2147483647 - 1},
        {2.5f / 128.0f, 8, 2},  {3.5f / 128.0f, 8, 4},  {-2.5f / 128.0f, 8, -2}, // ties to even
        {2.49f / 128.0f, 8, 2}, {2.51f / 128.0f, 8, 3},
    };
    for (const Cas& c : cas)
    {
        bool basVide = false;
        EXPECT_EQ(convertir(c.x, c.bits, basVide), c.attendu) << c.x << ' ' << c.bits;
        EXPECT_TRUE(basVide) << c.x << ' ' << c.bits;
    }
}
