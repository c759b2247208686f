#pragma once

#include <functional>

namespace velmora::cli
{

// The tool's main thread owns the framework's message manager: the processor's construction,
// preparation, state calls and the Auto controller's clicks belong there, as in a host. A batch
// worker hands those steps to the main thread, which keeps dispatching messages while the
// workers run.

// Runs f on the message thread and waits for it; at once when called there. An exception f
// throws is thrown again here.
void surLeFilDesMessages(const std::function<void()>& f);

// Waits about ms milliseconds: on the message thread by dispatching its messages and timers,
// elsewhere by sleeping (the message thread dispatches them meanwhile).
void patienter(int ms);

} // namespace velmora::cli
