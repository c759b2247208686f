#include "network/Trame.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <csignal>
#include <pthread.h>
#endif

namespace tolvren::reseau
{
namespace
{

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
// Blocks SIGPIPE on the writing thread and swallows the one a failed write raised, leaving any
// signal that was already pending alone.
class SansSignalTuyau
{
public:
    SansSignalTuyau()
    {
        sigemptyset(&tuyau);
        sigaddset(&tuyau, SIGPIPE);
        sigset_t attente;
        sigpending(&attente);
        dejaEnAttente = sigismember(&attente, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &tuyau, &ancien);
    }

    ~SansSignalTuyau()
    {
        if (!dejaEnAttente)
        {
            sigset_t attente;
            sigpending(&attente);
            int signal = 0;
            if (sigismember(&attente, SIGPIPE) == 1)
                sigwait(&tuyau, &signal);
        }
        pthread_sigmask(SIG_SETMASK, &ancien, nullptr);
    }

    SansSignalTuyau(const SansSignalTuyau&) = delete;
    SansSignalTuyau& operator=(const SansSignalTuyau&) = delete;

private:
    sigset_t tuyau{};
    sigset_t ancien{};
    bool dejaEnAttente = false;
};
#else
struct SansSignalTuyau
{
};
#endif

} // namespace

juce::MemoryBlock octetsDe(const juce::var& message)
{
    const auto texte = juce::JSON::toString(message, true, 15);
    return juce::MemoryBlock(texte.toRawUTF8(), texte.getNumBytesAsUTF8());
}

bool envoyerTrame(juce::InterprocessConnection& connexion, const juce::MemoryBlock& octets)
{
    const SansSignalTuyau garde;
    return connexion.sendMessage(octets);
}

} // namespace tolvren::reseau
