// The agent program's start order.
#include <AgentHelperIPC/AgentHelperWireCodec.hpp>
#include <AgentHelperIPC/AgentHelperXPCProtocol.hpp>
#include <AgentRuntime/AgentCompositionRoot.hpp>
#include <AgentRuntime/LiveHelperProvisioningStatusProvider.hpp>
#include <AgentRuntime/VaskelMain.hpp>
#include <Platform/Posix/StandardDescriptors.hpp>
#include <Platform/Posix/UnixSocketPath.hpp>
#include <Platform/UUID/UUID.hpp>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace orvella {

void VaskelMain::main() {
    // The installed agent runs set-group-ID to a group that must gain nothing from what it writes: its
    // folders and files are its user's alone.
    ::umask(077);
    // The helper is reached on first use, and a failed connection is not logged (the log keeps no paths):
    // a helper socket that no address can hold is said once, to whoever started the agent.
    if (const auto tooLong = posix::socketPathTooLong(agentHelperServiceName().socketPath())) {
        posix::writeLineToStandardError("Vaskel: the helper cannot be reached: " + *tooLong);
    }
    auto loop = std::make_shared<AgentRunLoop>();
    // No connection is made until the first request.
    auto client = std::make_shared<AgentHelperXPCClient>(
        loop->mainExecutor(), loop->connections(),
        AgentHelperXPCClientOptions{.timeoutNanoseconds = AgentHelperXPCClient::defaultTimeoutNanoseconds},
        AgentHelperWireCodec{});
    AgentCompositionRoot root{controlConfiguration(std::move(client)), std::move(loop)};
    root.run();
}

AgentControlRuntimeConfiguration
VaskelMain::controlConfiguration(std::shared_ptr<AgentHelperXPCClient> client) {
    // The constants meet every rule of the lease and the cell, so neither fails.
    const auto lease = LeaseDuration::validatingNanoseconds(
        AgentControlRuntimeConfiguration::mac165RequestedLeaseNanoseconds);
    auto cell = ActiveFanControlSupport::make("Mac16,5", 2, "apple-silicon-fan-v1:Mac16,5");
    auto status = std::make_shared<LiveHelperProvisioningStatusProvider>(
        client, AgentHelperAdapterProfile::mac165FanV1);
    return AgentControlRuntimeConfiguration{
        .client = std::move(client),
        .statusProvider = std::move(status),
        .clientInstanceID = ClientInstanceID{UUID::random()},
        .requestedLease = lease,
        .activeControlSupport = std::move(cell),
    };
}

} // namespace orvella
