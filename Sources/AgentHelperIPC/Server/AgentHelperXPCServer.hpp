// The helper's end of the agent-helper link: listens on the helper's service, admits the console user's
// agent, exports one service per connection and restores fan control when a connection is lost.
#pragma once

#include <AgentHelperIPC/AgentHelperControlHandling.hpp>
#include <AgentHelperIPC/AgentHelperPeerPolicy.hpp>
#include <AgentHelperIPC/Server/AgentHelperPeerAuthorizing.hpp>
#include <AgentHelperIPC/Server/AgentHelperRequestRouter.hpp>
#include <Platform/IPC/IpcConnectionFactory.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvella {

// The authorizer is also the listener's cheap pre-check, so that a peer it refuses (not the console user's)
// never waits for, holds up or takes a slot from an identity check; with an installed agent the peer's
// group is part of that pre-check. The refused peers of the users it permits are reported apart from other
// users'.
class AgentHelperXPCServer {
public:
    // The listener checks every peer against the requirement text, when there is one, before the
    // authorizer sees it. onConnectionLost runs, on any thread, after each lost connection was handled.
    AgentHelperXPCServer(std::shared_ptr<IpcListener> listener, std::optional<std::string> signingRequirement,
                         std::shared_ptr<AgentHelperControlHandling> handler,
                         std::shared_ptr<AgentHelperPeerAuthorizing> authorizer,
                         std::function<void()> onConnectionLost);
    // The same with a whole policy: with an installed agent, a peer must also run its very program and have
    // connected with its group.
    AgentHelperXPCServer(std::shared_ptr<IpcListener> listener, AgentHelperPeerPolicy policy,
                         std::shared_ptr<AgentHelperControlHandling> handler,
                         std::shared_ptr<AgentHelperPeerAuthorizing> authorizer,
                         std::function<void()> onConnectionLost);
    // The helper's own server: its privileged service with the helper's listener options, admitting the
    // installed agent (AgentHelperPeerPolicy::installed()).
    AgentHelperXPCServer(IpcConnectionFactory& factory, std::shared_ptr<AgentHelperControlHandling> handler,
                         std::shared_ptr<AgentHelperPeerAuthorizing> authorizer);
    // The same admitting the peers of another policy (a composition for tests).
    AgentHelperXPCServer(IpcConnectionFactory& factory, std::shared_ptr<AgentHelperControlHandling> handler,
                         std::shared_ptr<AgentHelperPeerAuthorizing> authorizer,
                         AgentHelperPeerPolicy policy);
    AgentHelperXPCServer(const AgentHelperXPCServer&) = delete;
    AgentHelperXPCServer& operator=(const AgentHelperXPCServer&) = delete;
    // Stops listening.
    ~AgentHelperXPCServer();

    // Connections are accepted from here on.
    void activate();
    // No new connection is accepted; admitted connections stay open.
    void invalidate();
    // Ends every admitted connection whose peer the authorizer refuses now (its user has left the console,
    // say); their loss is handled as any other. Also done each time a connection is admitted.
    void closeConnectionsNoLongerPermitted();

private:
    class ListenerDelegate;
    struct Composition {};

    AgentHelperXPCServer(Composition, std::shared_ptr<IpcListener> listener,
                         std::optional<AgentHelperPeerPolicy> policy,
                         std::shared_ptr<AgentHelperControlHandling> handler,
                         std::shared_ptr<AgentHelperPeerAuthorizing> authorizer,
                         std::function<void()> onConnectionLost);

    std::shared_ptr<IpcListener> listener_;
    std::shared_ptr<ListenerDelegate> listenerDelegate_;
};

} // namespace orvella
