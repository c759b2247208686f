#pragma once

#include <cstdint>
#include <vector>

namespace tolvren
{

// Streaming rational resampler (up/down) for one channel: windowed-sinc polyphase filter of 64
// taps per phase, each phase normalised to a DC gain of exactly 1. Output sample d stands for
// input time d * down / up and is produced once input sample floor(d * down / up) + 32 has been
// consumed; nothing flushes the last 32 input samples.
// Used by the analyser on the auto-setting worker thread; single-threaded.
class Reechantillonneur
{
public:
    static constexpr int TAPS = 64;

    // Designs the filter and resets the stream. Both factors must be positive. The third
    // argument is ignored (the filter always has 64 taps per phase); it stays because the
    // signature is the one the analysis' callers were written against.
    void preparer(int haut, int bas, int inutilise = 0);

    // Consumes n samples and appends every output sample that becomes computable (the output
    // vector is not cleared). Consecutive calls behave as one long call.
    void traiter(const float* entree, int n, std::vector<float>& sortie);

    int haut = 1;                  // up factor L
    int bas = 1;                   // down factor M
    int taps = TAPS;               // taps per phase
    std::vector<float> table;      // L x 64, phase-major, oldest-sample coefficient first
    std::vector<float> historique; // 2 x 64, written twice so 64 samples never wrap
    int ecriture = 0;              // write index in 0..63
    std::int64_t entres = 0;       // input samples consumed
    std::int64_t sortis = 0;       // output samples produced
};

} // namespace tolvren
