// Ends the agent's process with status 0 once its shutdown is done.
#pragma once

#include <AgentRuntime/AgentLifecycleInterfaces.hpp>

namespace orvella {

class DarwinProcessTerminator final : public AgentProcessTerminating {
public:
    // Flushes the C streams and ends the process at once with status 0. Static destructors and exit
    // handlers do not run: other threads (connections, collectors, the store) are still running and
    // would find their objects destroyed under them. The event log writes each line as it is recorded,
    // so nothing of it is lost.
    [[noreturn]] void terminateProcess() override;
};

} // namespace orvella
