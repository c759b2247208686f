#include "Signaux.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace velmora::cli
{
namespace
{
char temporaire[PATH_MAX];
std::atomic<bool> actif{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

constexpr int SIGNAUX[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe only: unlink, then the default action of the same signal.
extern "C" void surSignal(int numero)
{
    if (actif.load(std::memory_order_acquire))
        unlink(temporaire);
    signal(numero, SIG_DFL);
    raise(numero);
}
} // namespace

void installerSignaux()
{
    for (const int numero : SIGNAUX)
    {
        struct sigaction avant = {};
        sigaction(numero, nullptr, &avant);
        if (avant.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = surSignal;
        sigemptyset(&action.sa_mask);
        for (const int autre : SIGNAUX)
            sigaddset(&action.sa_mask, autre);
        sigaction(numero, &action, nullptr);
    }
}

bool surveillerTemporaire(const char* chemin)
{
    const size_t n = std::strlen(chemin);
    if (n >= sizeof temporaire)
        return false;
    actif.store(false, std::memory_order_release);
    std::memcpy(temporaire, chemin, n + 1);
    actif.store(true, std::memory_order_release);
    return true;
}

void oublierTemporaire()
{
    actif.store(false, std::memory_order_release);
}

} // namespace velmora::cli
