#pragma once

#include "analysis/Passage.h"

#include <vector>

namespace tolvren
{

// Replaces every non-finite sample (NaN, infinity) of x[0..n) by 0. A measurement reads such a
// sample as silence: one bad value from a host or a file must not decide a whole analysis.
void remplacerNonFinis(float* x, int n) noexcept;

// A passage whose non-finite samples read as silence. Copies the samples only when there is one
// to replace; otherwise passage() is the original. Allocates: never on the audio thread.
class PassageFini
{
public:
    explicit PassageFini(const Passage& source);
    PassageFini(const PassageFini&) = delete;
    PassageFini& operator=(const PassageFini&) = delete;

    const Passage& passage() const noexcept { return fini; }

private:
    std::vector<std::vector<float>> copies;
    std::vector<const float*> pointeurs;
    Passage fini;
};

} // namespace tolvren
