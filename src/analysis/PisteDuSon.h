#pragma once

#include "analysis/Mesures.h"
#include "analysis/Passage.h"

namespace saturateur
{

// What kind of track the passage sounds like, from its 10 ms peak envelope (sharp hits that
// fall quickly?) and the analyser's band balance. Returns a row of the auto-setting's profile
// table: 2 Kick, 4 Charley / percussions, 5 Batterie, 6 Basse, 7 Sub / 808, 11 Bus / mix or
// 12 Voix ou instrument. Auto-setting worker thread.
int pisteDuSon(const tolvren::Passage& passage, double sampleRate, const tolvren::Mesures& m);

// The percussive test alone: at least three strong onsets, 60 % of which fall by 12 dB within
// 250 ms.
bool estPercussif(const tolvren::Passage& passage, double sampleRate);

} // namespace saturateur
