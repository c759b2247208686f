#include "Wav.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace essai
{
namespace
{

constexpr std::uint16_t FORMAT_FLOTTANT = 3, FORMAT_EXTENSIBLE = 0xFFFE;

void ecrire32(std::ofstream& f, std::uint32_t v)
{
    f.write(reinterpret_cast<const char*>(&v), 4);
}
void ecrire16(std::ofstream& f, std::uint16_t v)
{
    f.write(reinterpret_cast<const char*>(&v), 2);
}

} // namespace

void ecrireWav(const std::filesystem::path& chemin, const std::vector<float> (&canaux)[2],
               int frequence)
{
    const auto n = static_cast<std::uint32_t>(canaux[0].size());
    std::ofstream f(chemin, std::ios::binary);
    f.write("RIFF", 4);
    ecrire32(f, 36 + 8 * n);
    f.write("WAVEfmt ", 8);
    ecrire32(f, 16);
    ecrire16(f, FORMAT_FLOTTANT);
    ecrire16(f, 2);
    ecrire32(f, static_cast<std::uint32_t>(frequence));
    ecrire32(f, static_cast<std::uint32_t>(frequence) * 8);
    ecrire16(f, 8);
    ecrire16(f, 32);
    f.write("data", 4);
    ecrire32(f, 8 * n);
    for (std::uint32_t i = 0; i < n; ++i)
        for (const auto& c : canaux)
            f.write(reinterpret_cast<const char*>(&c[i]), 4);
}

bool lireWav(const std::filesystem::path& chemin, std::vector<float> (&canaux)[2])
{
    canaux[0].clear();
    canaux[1].clear();
    std::ifstream f(chemin, std::ios::binary);
    char tete[12];
    if (!f.read(tete, 12) || std::memcmp(tete, "RIFF", 4) != 0 ||
        std::memcmp(tete + 8, "WAVE", 4) != 0)
        return false;
    bool formatLu = false;
    for (;;)
    {
        char id[4];
        std::uint32_t taille = 0;
        if (!f.read(id, 4) || !f.read(reinterpret_cast<char*>(&taille), 4))
            return false;
        std::string bloc(taille + (taille & 1), '\0');
        if (!f.read(bloc.data(), static_cast<std::streamsize>(bloc.size())) &&
            std::memcmp(id, "data", 4) != 0)
            return false;
        if (std::memcmp(id, "fmt ", 4) == 0 && taille >= 16)
        {
            std::uint16_t format, voies, bits;
            std::memcpy(&format, bloc.data(), 2);
            std::memcpy(&voies, bloc.data() + 2, 2);
            std::memcpy(&bits, bloc.data() + 14, 2);
            // The extensible header names its sample format in the first two bytes of its GUID.
            if (format == FORMAT_EXTENSIBLE && taille >= 26)
                std::memcpy(&format, bloc.data() + 24, 2);
            formatLu = format == FORMAT_FLOTTANT && voies == 2 && bits == 32;
            if (!formatLu)
                return false;
        }
        else if (std::memcmp(id, "data", 4) == 0)
        {
            if (!formatLu)
                return false;
            const size_t n = taille / 8;
            for (auto& c : canaux)
                c.resize(n);
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < 2; ++c)
                    std::memcpy(&canaux[c][i], bloc.data() + 8 * i + 4 * c, 4);
            return true;
        }
    }
}

} // namespace essai
