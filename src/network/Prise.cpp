#include "network/Prise.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>

namespace tolvren::reseau
{
namespace
{

#ifdef MSG_NOSIGNAL
constexpr int SANS_SIGNAL = MSG_NOSIGNAL;
#else
constexpr int SANS_SIGNAL = 0; // macOS: the descriptor carries SO_NOSIGPIPE instead
#endif

using Horloge = std::chrono::steady_clock;

int resteMs(Horloge::time_point fin)
{
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(fin - Horloge::now());
    return reste.count() > 0 ? static_cast<int>(reste.count()) : 0;
}

} // namespace

long ecrireDisponible(int prise, const void* octets, std::size_t taille)
{
    if (prise < 0)
        return -1;
    if (taille == 0)
        return 0;
#if !defined(MSG_NOSIGNAL) && defined(SO_NOSIGPIPE)
    const int oui = 1;
    ::setsockopt(prise, SOL_SOCKET, SO_NOSIGPIPE, &oui, sizeof oui);
#endif
    for (;;)
    {
        const auto n = ::send(prise, octets, taille, SANS_SIGNAL | MSG_DONTWAIT);
        if (n > 0)
            return static_cast<long>(n);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        return -1;
    }
}

bool ecrireAvant(int prise, const void* octets, std::size_t taille, int delaiMs)
{
    const auto fin = Horloge::now() + std::chrono::milliseconds(delaiMs);
    const auto* p = static_cast<const char*>(octets);
    std::size_t fait = 0;
    while (fait < taille)
    {
        const long n = ecrireDisponible(prise, p + fait, taille - fait);
        if (n < 0)
            return false;
        if (n > 0)
        {
            fait += static_cast<std::size_t>(n);
            continue;
        }
        // The peer's buffers are full: wait for room, never past the deadline.
        const int reste = resteMs(fin);
        if (reste == 0)
            return false;
        pollfd attente{prise, POLLOUT, 0};
        if (::poll(&attente, 1, reste) < 0 && errno != EINTR)
            return false;
    }
    return prise >= 0;
}

long lireDisponible(int prise, void* destination, std::size_t taille, int attenteMs)
{
    if (prise < 0)
        return -1;
    pollfd attente{prise, POLLIN, 0};
    const int pret = ::poll(&attente, 1, attenteMs);
    if (pret == 0 || (pret < 0 && errno == EINTR))
        return 0;
    if (pret < 0)
        return -1;
    const auto n = ::recv(prise, destination, taille, MSG_DONTWAIT);
    if (n > 0)
        return static_cast<long>(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    return -1;
}

void interrompre(int prise)
{
    if (prise >= 0)
        ::shutdown(prise, SHUT_RDWR);
}

} // namespace tolvren::reseau
