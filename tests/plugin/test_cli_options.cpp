#include "Fichiers.h"

#include <gtest/gtest.h>

// Option texts the fuzzer produced. Their faults only show in the sanitiser builds, where the
// tool stops on undefined behaviour instead of refusing the option.

namespace
{

TEST(CliOptions, FrequencesIllisiblesRefusees)
{
    const char* const cas[] = {
        "9604444444444441e38444217360157", // fuzzer: an exponent that overflows an int
        "1e99999999999",
        "4.8e4",
        "48000 ",
    };
    for (const char* texte : cas)
    {
        const auto r = essai::executer({"info", "--rate", texte});
        EXPECT_EQ(r.code, 2) << texte << "\n" << r.sortie; // a usage error
        EXPECT_TRUE(r.sortie.contains("invalid sample rate")) << texte << "\n" << r.sortie;
    }
}

} // namespace
