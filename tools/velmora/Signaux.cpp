#include "Signaux.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace velmora::cli
{
namespace
{
enum Etat : int
{
    LIBRE,
    RESERVE, // being created: the handler waits until it is ACTIF or LIBRE again
    ACTIF
};

struct Temporaire
{
    char chemin[PATH_MAX];
    std::atomic<int> etat{LIBRE};
};
Temporaire temporaires[TEMPORAIRES_MAX];
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

// Set by the handler before it sweeps; a creation that starts afterwards is refused.
std::atomic<bool> enFin{false};
// Creations under way; the handler lets them end before it sweeps.
std::atomic<int> creations{0};
std::atomic<bool> ligneAffichee{false};
constexpr char EFFACER_LIGNE[] = "\r\033[K";

constexpr int SIGNAUX[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t signauxSurveilles()
{
    sigset_t s;
    sigemptyset(&s);
    for (const int numero : SIGNAUX)
        sigaddset(&s, numero);
    return s;
}

// Async-signal-safe only: unlink, then the default action of the same signal. A thread that is
// creating a file has these signals blocked, so the handler never waits on its own thread.
extern "C" void surSignal(int numero);
extern "C" void surSignal(int numero)
{
    enFin.store(true);
    while (creations.load() > 0)
    {
    }
    for (auto& t : temporaires)
        if (t.etat.load() == ACTIF)
            unlink(t.chemin);
    if (ligneAffichee.load())
    {
        [[maybe_unused]] const auto ecrit =
            write(STDERR_FILENO, EFFACER_LIGNE, sizeof EFFACER_LIGNE - 1);
    }
    signal(numero, SIG_DFL);
    raise(numero);
}
} // namespace

void installerSignaux()
{
    const sigset_t masque = signauxSurveilles();
    for (const int numero : SIGNAUX)
    {
        struct sigaction avant = {};
        sigaction(numero, nullptr, &avant);
        if (avant.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = surSignal;
        action.sa_mask = masque;
        sigaction(numero, &action, nullptr);
    }
}

int creerTemporaire(const char* chemin, const std::function<bool()>& creer)
{
    const size_t n = std::strlen(chemin);
    if (n >= PATH_MAX)
    {
        errno = ENAMETOOLONG;
        return -1;
    }
    const sigset_t masque = signauxSurveilles();
    sigset_t avant;
    pthread_sigmask(SIG_BLOCK, &masque, &avant);
    // Counted before enFin is read, as the handler sets enFin before it reads the count: either
    // the handler waits for this creation, or this creation sees that the tool is ending.
    creations.fetch_add(1);
    int numero = -1, erreur = EMFILE;
    if (enFin.load())
        erreur = EINTR;
    else
        for (int i = 0; i < TEMPORAIRES_MAX && numero < 0; ++i)
        {
            int libre = LIBRE;
            if (!temporaires[i].etat.compare_exchange_strong(libre, RESERVE))
                continue;
            std::memcpy(temporaires[i].chemin, chemin, n + 1);
            if (creer())
            {
                temporaires[i].etat.store(ACTIF);
                numero = i;
            }
            else
            {
                erreur = errno;
                temporaires[i].etat.store(LIBRE);
                break;
            }
        }
    creations.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &avant, nullptr);
    if (numero < 0)
        errno = erreur;
    return numero;
}

void ligneDeProgression(bool affichee)
{
    ligneAffichee.store(affichee);
}

void oublierTemporaire(int numero)
{
    if (numero >= 0 && numero < TEMPORAIRES_MAX)
        temporaires[numero].etat.store(LIBRE);
}

} // namespace velmora::cli
