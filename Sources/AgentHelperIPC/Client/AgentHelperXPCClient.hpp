// The agent's only path to the privileged helper: one request frame per call over one connection, a reply
// time-out, and every transport failure thrown as a HelperControlClientError.
#pragma once

#include <AgentHelperIPC/AgentHelperTransportErrorCode.hpp>
#include <AgentHelperIPC/AgentHelperWireCodec.hpp>
#include <AgentHelperIPC/Client/AgentHelperHealthProviding.hpp>
#include <AgentHelperIPC/Client/AgentHelperReplyGate.hpp>
#include <AgentHelperIPC/Client/AgentHelperTimeoutScheduling.hpp>
#include <FanControlContracts/HelperControlClient.hpp>
#include <FanControlContracts/Mac165ControlTimingBudget.hpp>
#include <Platform/IPC/IpcConnectionFactory.hpp>
#include <asio/any_io_executor.hpp>
#include <asio/strand.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orvella {

// How to reach the helper: its service and the code requirement its program must meet.
struct AgentHelperConnectionSource {
    IpcServiceName service;
    std::string signingRequirement;

    // The installed helper: its privileged service and the requirement of the build manifest.
    static AgentHelperConnectionSource machService();
};

struct AgentHelperXPCClientOptions {
    static constexpr std::uint64_t defaultTimeoutNanoseconds =
        Mac165ControlTimingBudget::xpcReplyTimeoutNanoseconds;

    // How long a request waits for its reply; 0 is taken as 1 ns.
    std::uint64_t timeoutNanoseconds = defaultTimeoutNanoseconds;
    // The installed helper when absent.
    std::optional<AgentHelperConnectionSource> connectionSource = std::nullopt;
    // Steady timers of the client's executor when absent.
    std::shared_ptr<AgentHelperTimeoutScheduling> timeoutScheduler = nullptr;
};

// Its state lives on a strand of the given executor; a request waiting for its reply leaves the strand
// free, so several requests may be outstanding on one connection. Always held by a shared_ptr: the
// connection's handlers and the time-outs hold it weakly. Business outcomes come back as result values;
// only transport problems are thrown. There is no retry: the next request uses or makes a connection.
//
// A helper session lives no longer than the connection that acquired it: the helper gives the fans back
// when that connection is lost, and a helper that restarted knows none of its earlier sessions. A request
// naming a session acquired over an earlier connection, which the helper refuses as not this connection's,
// therefore fails as connectionInterrupted: the session went with its connection. The same refusal over the
// connection that acquired the session stays sessionOwnershipMismatch.
class AgentHelperXPCClient final : public HelperControlClient,
                                   public AgentHelperHealthProviding,
                                   public std::enable_shared_from_this<AgentHelperXPCClient> {
public:
    static constexpr std::uint64_t defaultTimeoutNanoseconds =
        AgentHelperXPCClientOptions::defaultTimeoutNanoseconds;

    AgentHelperXPCClient(asio::any_io_executor executor, std::shared_ptr<IpcConnectionFactory> factory,
                         AgentHelperXPCClientOptions options = {}, AgentHelperWireCodec codec = {});
    ~AgentHelperXPCClient() override;

    // Invalidates and drops the current connection, if any, then opens a new one at once.
    asio::awaitable<void> reconnect() override;
    asio::awaitable<AgentHelperHealthSnapshot> health() override;
    asio::awaitable<SessionAcquisitionResult> acquireSession(AcquireSessionRequest request) override;
    asio::awaitable<UpdateControlResult> updateControl(ControlUpdateRequest request) override;
    asio::awaitable<RestoreSystemControlResult>
    restoreSystemControl(RestoreSystemControlRequest request) override;
    asio::awaitable<ReleaseSessionResult> releaseSession(ReleaseSessionRequest request) override;
    // Invalidates and drops the current connection, if any; the next request opens a new one.
    void invalidate();

private:
    struct ConnectionBox;
    // The latest session the helper granted, and the connection that acquired it.
    struct GrantedSession {
        SessionID sessionID;
        UUID connectionID;
    };

    // How an error from the other side, or from the layer below, reaches the caller.
    static HelperControlClientError mapRemoteError(const IpcError& error);
    // How a failure of this side's own frame encoding or decoding reaches the caller.
    static HelperControlClientError mapLocalError(const AgentHelperTransportErrorCode& code);

    asio::awaitable<AgentHelperWireResponse> enter(AgentHelperWireRequest request);
    asio::awaitable<AgentHelperWireResponse> perform(AgentHelperWireRequest request);
    asio::awaitable<IpcBytes> send(IpcBytes frame, std::shared_ptr<ConnectionBox> box);
    asio::awaitable<void> reconnectOnStrand();
    void scheduleTimeout(const std::shared_ptr<AgentHelperReplyGate>& gate, const UUID& connectionID);
    std::shared_ptr<ConnectionBox> activeConnection();
    void discardConnection(const UUID& id);
    void discardConnectionLater(const UUID& id);
    void noteGrant(const AgentHelperWireResponse& response, const UUID& connectionID);
    bool acquiredOverAnotherConnection(const AgentHelperWireRequest& request, const UUID& connectionID) const;

    asio::strand<asio::any_io_executor> strand_;
    std::shared_ptr<IpcConnectionFactory> factory_;
    AgentHelperConnectionSource connectionSource_;
    std::uint64_t timeoutNanoseconds_;
    std::shared_ptr<AgentHelperTimeoutScheduling> timeoutScheduler_;
    AgentHelperWireCodec codec_;
    // Touched only on strand_.
    std::shared_ptr<ConnectionBox> connectionBox_;
    // Only the latest grant is kept: the control loop names no session older than the last one it was
    // granted.
    std::optional<GrantedSession> grantedSession_;
};

} // namespace orvella
