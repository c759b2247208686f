#include "EnTeteWav.h"

#include "FichierSortie.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace velmora::cli
{
namespace
{

constexpr size_t TAILLE_EN_TETE = 104;
constexpr std::uint32_t INCONNUE = 0xffffffffu;
constexpr int OCTETS_PCM = 3, OCTETS_FLOTTANTS = 4;
constexpr std::uint16_t FORMAT_PCM = 1, FORMAT_FLOTTANT = 3;

// Where the framework's header has its chunks.
constexpr size_t JUNK = 12, FMT = 72, DATA = 96;

void ajouter(std::string& o, std::uint64_t v, int octets)
{
    for (int i = 0; i < octets; ++i)
        o.push_back(static_cast<char>(v >> (8 * i)));
}

void chunk(std::string& o, const char* id, std::uint32_t taille)
{
    o += id;
    ajouter(o, taille, 4);
}

// The 104-byte header for `trames` frames (unknown: nothing): the framework's layout for PCM;
// for float, sox's (an 18-byte fmt chunk whose extension is empty, then a fact chunk).
std::string enTete(double frequence, int canaux, bool flottant, std::optional<juce::int64> trames)
{
    const int parTrame = canaux * (flottant ? OCTETS_FLOTTANTS : OCTETS_PCM);
    const auto donnees = trames.has_value() ? *trames * parTrame : juce::int64{-1};
    const auto riff = donnees + static_cast<juce::int64>(TAILLE_EN_TETE) - 8 + (donnees & 1);
    const bool connue = donnees >= 0 && riff <= static_cast<juce::int64>(INCONNUE);
    const auto taille = [&](juce::int64 v)
    { return connue ? static_cast<std::uint32_t>(v) : INCONNUE; };
    const auto debit = static_cast<std::uint32_t>(frequence) * static_cast<std::uint32_t>(parTrame);

    std::string o;
    chunk(o, "RIFF", taille(riff));
    o += "WAVE";
    if (!flottant)
    {
        chunk(o, "JUNK", FMT - JUNK - 8);
        o.append(FMT - JUNK - 8, '\0');
        chunk(o, "fmt ", 16);
        ajouter(o, FORMAT_PCM, 2);
    }
    else
    {
        chunk(o, "fmt ", 18);
        ajouter(o, FORMAT_FLOTTANT, 2);
    }
    ajouter(o, static_cast<std::uint64_t>(canaux), 2);
    ajouter(o, static_cast<std::uint32_t>(frequence), 4);
    ajouter(o, debit, 4);
    ajouter(o, static_cast<std::uint64_t>(parTrame), 2);
    ajouter(o, flottant ? 32 : 24, 2);
    if (flottant)
    {
        ajouter(o, 0, 2); // the extension's size
        chunk(o, "fact", 4);
        ajouter(o, taille(trames.value_or(0)), 4);
        chunk(o, "JUNK", static_cast<std::uint32_t>(DATA - o.size() - 8));
        o.append(DATA - o.size(), '\0');
    }
    chunk(o, "data", taille(donnees));
    return o;
}

// Whether the bytes are the framework's header, as this file knows it.
bool enTeteDuFramework(const std::string& o)
{
    return o.size() == TAILLE_EN_TETE && o.compare(0, 4, "RIFF") == 0 &&
           o.compare(8, 4, "WAVE") == 0 && o.compare(JUNK, 4, "JUNK") == 0 &&
           o.compare(FMT, 4, "fmt ") == 0 && o.compare(DATA, 4, "data") == 0;
}

} // namespace

void preparerEnTeteWav(FichierSortie& sortie, double frequence, int canaux, bool flottant,
                       juce::int64 tramesAnnoncees)
{
    // A file gets its header when complete.
    if (sortie.peutRevenir())
        return;
    if (sortie.position() != static_cast<juce::int64>(TAILLE_EN_TETE) ||
        !enTeteDuFramework(sortie.dejaEcrit(0, TAILLE_EN_TETE)))
        return;
    sortie.remplacer(0, enTete(frequence, canaux, flottant,
                               tramesAnnoncees > 0 ? std::optional<juce::int64>(tramesAnnoncees)
                                                   : std::nullopt));
}

void completerEnTeteWav(FichierSortie& sortie, double frequence, int canaux, bool flottant,
                        juce::int64 trames)
{
    if (!flottant || !sortie.peutRevenir())
        return;
    const auto o = enTete(frequence, canaux, flottant, trames);
    // Past 4 GiB the framework wrote RF64, whose sizes this header cannot hold.
    if (o.compare(4, 4, std::string(4, '\xff')) != 0)
        sortie.reecrire(0, o);
}

} // namespace velmora::cli
