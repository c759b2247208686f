#pragma once

#include <cstddef>

namespace tolvren::reseau
{

// Bounded socket calls on a connected stream socket's descriptor. None of them raises SIGPIPE:
// a peer that has gone away must not kill the host.

// Writes all `taille` bytes before `delaiMs` has passed; false on a timeout, an error or a
// closed peer (part of the bytes may then have gone out, so the stream is no longer usable).
bool ecrireAvant(int prise, const void* octets, std::size_t taille, int delaiMs);

// Writes what fits at once of `taille` bytes, without waiting: the count written (0 when the
// socket's buffers are full), -1 when the peer closed or the socket failed. For a loop that
// keeps what is left and waits for room itself.
long ecrireDisponible(int prise, const void* octets, std::size_t taille);

// Waits at most `attenteMs` for bytes and reads what is there, up to `taille`: the count read,
// 0 when nothing came in time, -1 when the peer closed or the socket failed.
long lireDisponible(int prise, void* destination, std::size_t taille, int attenteMs);

// Wakes any call blocked on the socket and refuses further traffic, without releasing the
// descriptor (its owner closes it once no thread uses it any more).
void interrompre(int prise);

} // namespace tolvren::reseau
