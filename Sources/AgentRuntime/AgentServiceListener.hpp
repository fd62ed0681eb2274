// The agent's service to the app in the user's scope: its listener admits, before reading a byte, only a
// peer of the agent's own user (a cheap check of the credentials, so a foreign peer never waits for nor
// holds up an identity check) whose program then meets the app's code requirement, and exports the
// agent's service on each admitted connection.
#pragma once

#include <AgentRuntime/AgentXPCService.hpp>
#include <AppAgentContracts/XPCWireBudget.hpp>
#include <AppAgentIPC/AgentXPCClient.hpp>
#include <AppAgentIPC/AppAgentServiceConfiguration.hpp>
#include <Platform/CodeIdentity/CodeRequirementChecker.hpp>
#include <Platform/IPC/IpcConnectionFactory.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace orvella {

// Bounds of the app's connections.
inline constexpr IpcConnectionOptions agentServiceConnectionOptions{
    // Twice the request budget reaches the codec, which answers a request above the budget with its
    // error and keeps the connection; the transport ends a connection whose message is longer still.
    .maximumInboundBodyBytes = 2 * XPCWireBudget::maximumRequestBytes,
    // The app holds one connection; a few more cover its restarts while old ones close.
    .maximumConnections = 16,
    .maximumConnectionsPerUser = 16,
    // The app asks every 5 s while it shows the dashboard; a connection nothing uses for this long ends,
    // and the app's next call opens a new one.
    .idleDeadline = std::chrono::minutes{2},
};

// The checker of the app: it knows the installed app, Brisa beside the agent in the bundle, so that a peer
// running that very file is judged without its filesystem being looked up; a peer running any other program
// with the app's identity (the tests' clients) is checked as if nothing were known.
std::shared_ptr<const CodeRequirementChecking> installedAppChecker();

struct AgentServiceListenerOptions {
    // The agent's service under the compiled service name.
    IpcServiceName service = defaultAgentServiceName();
    // What the peer's program must meet once its user passed: the app's requirement.
    std::string peerRequirement = AppAgentServiceConfiguration::appSigningRequirement();
    std::shared_ptr<const CodeRequirementChecking> requirementChecker = installedAppChecker();
    // The only user whose processes may connect: the agent's own.
    uid_t agentUser = ::geteuid();
    IpcConnectionOptions connection = agentServiceConnectionOptions;
};

// Admits the peer of the agent's own user only, from its credentials alone.
IpcPeerCheck agentServicePeerPreCheck(uid_t agentUser);

// Exports the service on every connection the listener admitted, and activates it.
class AgentListenerDelegate final : public IpcListenerDelegate {
public:
    explicit AgentListenerDelegate(std::shared_ptr<AgentXPCService> service);

    bool shouldAcceptNewConnection(const std::shared_ptr<IpcConnection>& connection) override;

private:
    const std::shared_ptr<AgentXPCService> service_;
};

// The listener with its checks and delegate in place, not yet activated.
std::shared_ptr<IpcListener> makeAgentServiceListener(IpcConnectionFactory& factory,
                                                      std::shared_ptr<AgentXPCService> service,
                                                      AgentServiceListenerOptions options = {});

} // namespace orvella
