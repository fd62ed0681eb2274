// The agent program's start: the helper client and the control configuration, then the composition root
// and its run loop.
#pragma once

#include <AgentHelperIPC/Client/AgentHelperXPCClient.hpp>
#include <AgentServices/AgentControlRuntimeConfiguration.hpp>
#include <memory>

namespace orvella {

class VaskelMain {
public:
    VaskelMain() = delete;

    // Reads no arguments and never returns.
    [[noreturn]] static void main();

    // Fan control as this build offers it: the helper behind the client, its status from its health
    // (the Mac16,5 fan hardware expected), a client instance identifier new to this call, the Mac16,5
    // lease, and the one certified cell: a Mac16,5 with two fans.
    static AgentControlRuntimeConfiguration
    controlConfiguration(std::shared_ptr<AgentHelperXPCClient> client);
};

} // namespace orvella
