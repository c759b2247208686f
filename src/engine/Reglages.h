#pragma once

namespace saturateur
{

// Per-block settings snapshot. Filled on the audio thread from the raw parameter
// values (processor) or offline (measured saturation); copied by value. The engine
// sanitises every field itself, so any float is safe here.
struct Reglages
{
    int style = 0;          // 0..5, see NOMS_STYLES
    float drive = 25.0f;    // percent, 0..100
    float ton = 0.0f;       // tilt, -100..+100
    float caractere = 0.0f; // odd (-100) .. even (+100)
    float coupeBas = 10.0f; // Hz, 10 = off
    float mix = 100.0f;     // percent
    float sortie = 0.0f;    // dB
    bool autoGain = true;
};

} // namespace saturateur
