#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvren::reseau
{

// Frame header: this magic number, then the payload length, both little-endian 32-bit.
inline constexpr std::uint32_t MAGIE = 0x544F4C56u;
inline constexpr std::size_t TAILLE_EN_TETE = 8;
// Longest payload accepted from the peer. Every message of the protocol fits in a few
// kilobytes; the bound is checked on the header, before anything is allocated, so a peer
// announcing gigabytes costs nothing.
inline constexpr std::uint32_t CHARGE_MAX = 1u << 20;

// Cuts a byte stream into frames, whatever the pieces it arrives in. Plain C++, owned by the
// connection's reader thread.
class LecteurTrames
{
public:
    enum class Etat
    {
        Attente, // more bytes are needed
        Trame,   // a whole payload is ready in `charge`
        Rompu    // another magic number, or a length above CHARGE_MAX: the stream is unusable
    };

    // Takes bytes from `octets` (at most `taille`) until a frame is complete or the bytes run
    // out; `pris` tells how many were used. Frames of length 0 are skipped. Once Rompu, stays so.
    Etat ajouter(const char* octets, std::size_t taille, std::size_t& pris);

    // The last complete payload; moved out by the caller after Etat::Trame.
    std::string charge;

private:
    unsigned char enTete[TAILLE_EN_TETE]{};
    std::size_t dansEnTete = 0;
    std::size_t attendu = 0; // payload bytes still to come, once the header is read
    bool rompu = false;
};

} // namespace tolvren::reseau
