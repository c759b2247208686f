/*
 * Guesses a track's family by trying keyword lists in a fixed order and returning at the first
 * hit. Most keywords may sit anywhere in the name, even inside a longer word, so the order of the
 * lists settles names that match several; moving a list changes results.
 */
#include "auto/FamilleDuNom.h"

#include <initializer_list>

namespace tolvren::mixauto
{
namespace
{

// True when one of the words occurs anywhere in the text, as a byte substring.
bool contient(const std::string& texte, std::initializer_list<const char*> mots)
{
    for (const char* mot : mots)
        if (texte.find(mot) != std::string::npos)
            return true;
    return false;
}

// rfind from position 0 can only match at the start, so the rest of the name is not scanned.
bool commencePar(const std::string& texte, std::initializer_list<const char*> mots)
{
    for (const char* mot : mots)
        if (texte.rfind(mot, 0) == 0)
            return true;
    return false;
}

// Bytes of an accented UTF-8 letter are not letters here, so "rim" right after one counts as a
// word start.
bool estLettre(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "rim" at the very start or right after a byte that is not an ASCII letter (so "Tom rim" and
// "rimshot" count, "Trim" and "Prime" do not).
bool rimEnDebutDeMot(const std::string& texte)
{
    // A rejected hit does not end the search: in "trim rim" the one at 1 follows a letter, the one
    // at 5 follows a space and counts.
    for (auto pos = texte.find("rim"); pos != std::string::npos; pos = texte.find("rim", pos + 1))
        if (pos == 0 || !estLettre(texte[pos - 1]))
            return true;
    return false;
}

} // namespace

Famille familleDuNom(const std::string& nom)
{
    std::string n = nom;
    for (char& c : n)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');

    // Tested first so that "Drum Bus" is a bus and not a drum kit.
    if (contient(n, {"st out", "stereo out", "master", "/", "bus", "aux", "somme", "sum", "stack",
                     "group"}))
        return Bus;
    if (commencePar(n, {"out ", "out1", "output", "grp", "fx bus"}))
        return Bus;
    if (contient(n, {"kick", "kck", "kic"}) || commencePar(n, {"bd"}))
        return Kick;
    if (contient(n, {"snare", "snr", "clap", "clp", "snap"}) || rimEnDebutDeMot(n) ||
        commencePar(n, {"sn"}))
        return CaisseClaire;
    if (contient(n, {"kit", "drum", "drm", "batterie", "loop", "break"}))
        return Batterie;
    // Comes after the kit words, so "Percussion Loop" is Batterie. Only the plural "toms" is
    // listed: "Floor Tom" ends as Inconnue.
    if (contient(n, {"hh", "h-h", "hat", "cym", "ride", "crash", "shak", "shk", "tamb", "perc",
                     "conga", "bongo", "toms"}))
        return Percussions;
    // Before the bass words, so "Sub Bass" is Sub; "808 Kick" has already left as Kick.
    if (contient(n, {"sub", "808"}))
        return Sub;
    if (contient(n, {"bass", "bss"}))
        return Basse;
    // Before the lead voice words: "Backing Vocals" holds both "back" and "voc" and must give
    // Choeurs.
    if (contient(n, {"choir", "choeur", "ch\xC5\x93ur", "bvox", "bgv", "back", "adlib", "ad lib",
                     "harmo"}))
        return Choeurs;
    if (contient(n, {"vox", "voc", "voix", "vocal", "chant", "rap"}))
        return Voix;
    if (contient(n, {"fx", "riser", "sweep", "impact", "noise", "uplift", "downlift", "whoosh",
                     "atmo", "amb"}))
        return Effets;
    // "Piano Solo" stops here, ahead of the "solo" of the next list.
    if (contient(n, {"pad", "string", "str", "violin", "viol", "cello", "chord", "piano", "pno",
                     "keys", "organ", "orgue", "harp", "glsp", "glock", "bell", "orch", "rhodes"}))
        return Accords;
    if (contient(n, {"lead", "trmpt", "trump", "trp", "sax", "flute", "flsolo", "solo", "gtr",
                     "guit", "pluck", "brass", "brs", "horn", "tbn", "trombone", "melo", "arp"}))
        return Lead;
    // An empty name also ends here.
    return Inconnue;
}

} // namespace tolvren::mixauto
