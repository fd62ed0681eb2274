// The end of the agent's process.
#include <AgentRuntime/DarwinProcessTerminator.hpp>
#include <cstdio>
#include <cstdlib>

namespace orvella {

void DarwinProcessTerminator::terminateProcess() {
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

} // namespace orvella
