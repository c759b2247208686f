#include "auto/FamilleDuNom.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace tolvren::mixauto;

struct Cas
{
    const char* nom;
    Famille attendue;
};

// Every name below is checked against the family an engineer reading the keyword rules would
// expect, including the overlaps that only the rule order settles.
const Cas CAS[] = {
    // Case: only ASCII capitals are lowered.
    {"KICK", Kick},
    {"Kick", Kick},
    {"kick", Kick},
    {"Kick In", Kick},
    {"BD 1", Kick},
    {"CH\xC5\x92UR", Inconnue}, // capital OE ligature is not lowered
    {"Ch\xC5\x93ur", Choeurs},
    // Substrings inside words count.
    {"Subway", Sub},
    {"Grapefruit", Voix},
    {"Sumo", Bus},
    // Prefix rules.
    {"Output 3", Bus},
    {"grp drums", Bus},
    {"out 2", Bus},
    {"My output", Inconnue},
    {"snd fx", CaisseClaire},
    // "rim" only at the start of a word.
    {"Trim", Inconnue},
    {"Prime", Inconnue},
    {"rimshot", CaisseClaire},
    {"Tom rim", CaisseClaire},
    {"Toms", Percussions},
    // Overlaps settled by the order.
    {"Drum Bus", Bus},
    {"Kick/Snare", Bus},
    {"Kick Drum", Kick},
    {"Snare Drum", CaisseClaire},
    {"Drums", Batterie},
    {"Sub Bass", Sub},
    {"Bass DI", Basse},
    {"Back Vocals", Choeurs},
    {"Lead Vox 2", Voix},
    {"Strings Pad", Accords},
    {"Hi-Hat", Percussions},
    {"Riser", Effets},
    {"Lead Synth", Lead},
    {"Master", Bus},
    // Nothing to go on.
    {"Audio 12", Inconnue},
    {"Track 1", Inconnue},
    {"", Inconnue},
};

TEST(FamilleDuNom, TableDesNoms)
{
    for (const Cas& c : CAS)
        EXPECT_EQ(familleDuNom(c.nom), c.attendue) << "name: \"" << c.nom << "\"";
}

} // namespace
