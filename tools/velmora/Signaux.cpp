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
// A slot is taken (pris) by one writer; the handler only reads the paths marked actif.
struct Temporaire
{
    char chemin[PATH_MAX];
    std::atomic<bool> pris{false};
    std::atomic<bool> actif{false};
};
Temporaire temporaires[TEMPORAIRES_MAX];
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

constexpr int SIGNAUX[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe only: unlink, then the default action of the same signal.
extern "C" void surSignal(int numero);
extern "C" void surSignal(int numero)
{
    for (auto& t : temporaires)
        if (t.actif.load(std::memory_order_acquire))
            unlink(t.chemin);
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

int surveillerTemporaire(const char* chemin)
{
    const size_t n = std::strlen(chemin);
    if (n >= PATH_MAX)
        return -1;
    for (int i = 0; i < TEMPORAIRES_MAX; ++i)
    {
        auto& t = temporaires[i];
        bool libre = false;
        if (!t.pris.compare_exchange_strong(libre, true, std::memory_order_acq_rel))
            continue;
        std::memcpy(t.chemin, chemin, n + 1);
        t.actif.store(true, std::memory_order_release);
        return i;
    }
    return -1;
}

void oublierTemporaire(int numero)
{
    if (numero < 0 || numero >= TEMPORAIRES_MAX)
        return;
    temporaires[numero].actif.store(false, std::memory_order_release);
    temporaires[numero].pris.store(false, std::memory_order_release);
}

} // namespace velmora::cli
