/*
 * Lets other threads run work on JUCE's message thread, with the outcome carried back in an Appel
 * on the caller's stack.
 */
#include "FilDesMessages.h"

#include "Options.h"

#include <juce_events/juce_events.h>

#include <exception>

namespace velmora::cli
{
namespace
{
struct Appel
{
    const std::function<void()>* f;
    std::exception_ptr erreur;
    bool fait = false;
};

void* executer(void* donnees)
{
    auto* appel = static_cast<Appel*>(donnees);
    // Set before the call, so that an f that throws still counts as reached.
    appel->fait = true;
    try
    {
        (*appel->f)();
    }
    catch (...)
    {
        // An exception must not unwind through the framework's callback, so it is stored for the
        // waiting thread.
        appel->erreur = std::current_exception();
    }
    return nullptr;
}
} // namespace

void surLeFilDesMessages(const std::function<void()>& f)
{
    auto* mm = juce::MessageManager::getInstance();
    if (mm->isThisTheMessageThread())
    {
        f();
        return;
    }
    Appel appel{&f, nullptr};
    mm->callFunctionOnMessageThread(executer, &appel);
    // Still false when the call was never delivered.
    if (!appel.fait)
        throw Erreur{"the main thread could not be reached"};
    if (appel.erreur)
        std::rethrow_exception(appel.erreur);
}

void patienter(int ms)
{
    auto* mm = juce::MessageManager::getInstance();
    if (mm->isThisTheMessageThread())
        mm->runDispatchLoopUntil(ms);
    else
        juce::Thread::sleep(ms);
}

} // namespace velmora::cli
