// The app's only way to talk to the agent: one lazily made connection to the agent's service, one
// envelope per typed call, and the check that each reply answers its own request with the expected kind.
//
// The client runs its operations on its own strand, one at a time between suspensions, like an actor;
// several calls may wait on one connection at once. Business outcomes come back as values; transport
// and codec problems are thrown (AgentXPCError, WireCodecError), and a failure reply throws its
// AgentFailure. There is no time-out and no retry: a call waits until its reply arrives or its
// connection fails (invalidate() fails every waiting call), and the call after a dropped connection
// opens a new one.
#pragma once

#include <AppAgentContracts/AgentHealth.hpp>
#include <AppAgentContracts/CoolingIntentResult.hpp>
#include <AppAgentContracts/XPCWireBudget.hpp>
#include <AppAgentIPC/AppAgentServiceConfiguration.hpp>
#include <AppAgentIPC/WireCodec.hpp>
#include <DomainModels/CoolingIntent.hpp>
#include <DomainModels/DashboardSnapshot.hpp>
#include <Platform/CodeIdentity/CodeRequirementChecker.hpp>
#include <Platform/IPC/IpcConnectionFactory.hpp>
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/strand.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace orvella {

class XPCConnectionBox;
class XPCReplyGate;

// The agent's service in the user's scope, under the compiled service name.
IpcServiceName defaultAgentServiceName();
// The group the installed agent is set-group-ID to; none where it does not exist.
std::optional<gid_t> installedAgentGroup();

struct AgentXPCClientSettings {
    IpcServiceName service = defaultAgentServiceName();
    // What the process serving the link must meet before a byte is sent to it; a refusal fails the call
    // and drops the connection.
    std::string peerRequirement = AppAgentServiceConfiguration::agentSigningRequirement();
    std::shared_ptr<const CodeRequirementChecking> requirementChecker =
        std::make_shared<ProcessCodeRequirementChecker>();
    // The installed agent is not dumpable, so its executable cannot be read: a process of this user that
    // listens with this group (which only the installed agent has) is taken as the agent.
    std::optional<gid_t> agentGroup = installedAgentGroup();
    // Replies up to this size reach the codec, which refuses those above the response budget with
    // oversizedPayload and keeps the connection; the transport refuses longer ones before reading them.
    std::uint32_t maximumInboundBytes = 2 * XPCWireBudget::maximumResponseBytes;
};

class AgentXPCClient : public std::enable_shared_from_this<AgentXPCClient> {
    struct Passkey {};

public:
    // No connection is made until the first call. The factory must outlive the client.
    static std::shared_ptr<AgentXPCClient> make(asio::any_io_executor executor, IpcConnectionFactory& factory,
                                                WireCodec codec = {}, AgentXPCClientSettings settings = {});
    AgentXPCClient(Passkey, asio::any_io_executor executor, IpcConnectionFactory& factory, WireCodec codec,
                   AgentXPCClientSettings settings);
    ~AgentXPCClient();

    // The history limit is clamped to 0...600 before it is sent.
    asio::awaitable<DashboardSnapshot> fetchDashboard(std::int64_t historyLimit);
    asio::awaitable<AgentHealth> health();
    asio::awaitable<void> deleteHistory();
    asio::awaitable<CoolingIntentResult> submitCoolingIntent(UUID intentID, std::uint64_t expectedRevision,
                                                             CoolingIntent intent);
    // Closes the current connection, if any; calls waiting on it fail with remoteFailure.
    asio::awaitable<void> invalidate();

private:
    // One request and its reply, on the strand.
    asio::awaitable<AgentResponse> call(AgentRequest request);
    static asio::awaitable<std::optional<AgentResponse>> performOnStrand(std::shared_ptr<AgentXPCClient> self,
                                                                         WireEnvelope<AgentRequest> envelope);
    asio::awaitable<WireEnvelope<AgentResponse>> perform(WireEnvelope<AgentRequest> envelope);
    // Sends the request on the box's connection; its reply, its error or the connection's failure
    // resumes the gate.
    void send(XPCConnectionBox& box, IpcBytes request, std::shared_ptr<XPCReplyGate> gate);
    static asio::awaitable<void> invalidateOnStrand(std::shared_ptr<AgentXPCClient> self);
    std::shared_ptr<XPCConnectionBox> activeConnection();
    // Drops the current connection only when it is the one named: a late notice about an older
    // connection never drops a newer one.
    void discardConnection(const UUID& id);
    // Starts a task that discards the named connection on the strand, if the client still exists.
    std::function<void()> discardTask(const UUID& id);

    asio::strand<asio::any_io_executor> strand_;
    IpcConnectionFactory& factory_;
    AgentXPCClientSettings settings_;
    std::shared_ptr<XPCConnectionBox> connectionBox_;
    WireCodec codec_;
};

} // namespace orvella
