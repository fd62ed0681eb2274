// The helper's end of the agent-helper link: listens on the helper's service, admits the console user's
// agent, exports one service per connection and restores fan control when a connection is lost.
#pragma once

#include <AgentHelperIPC/AgentHelperControlHandling.hpp>
#include <AgentHelperIPC/Server/AgentHelperPeerAuthorizing.hpp>
#include <AgentHelperIPC/Server/AgentHelperRequestRouter.hpp>
#include <Platform/IPC/IpcConnectionFactory.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvella {

class AgentHelperXPCServer {
public:
    // The listener checks every peer against the requirement text, when there is one, before the
    // authorizer sees it. onConnectionLost runs, on any thread, after each lost connection was handled.
    AgentHelperXPCServer(std::shared_ptr<IpcListener> listener, std::optional<std::string> signingRequirement,
                         std::shared_ptr<AgentHelperControlHandling> handler,
                         std::shared_ptr<AgentHelperPeerAuthorizing> authorizer,
                         std::function<void()> onConnectionLost);
    // The helper's own server: its privileged service, checking peers against the agent's requirement.
    AgentHelperXPCServer(IpcConnectionFactory& factory, std::shared_ptr<AgentHelperControlHandling> handler,
                         std::shared_ptr<AgentHelperPeerAuthorizing> authorizer);
    AgentHelperXPCServer(const AgentHelperXPCServer&) = delete;
    AgentHelperXPCServer& operator=(const AgentHelperXPCServer&) = delete;
    // Stops listening.
    ~AgentHelperXPCServer();

    // Connections are accepted from here on.
    void activate();
    // No new connection is accepted; admitted connections stay open.
    void invalidate();

private:
    class ListenerDelegate;

    std::shared_ptr<IpcListener> listener_;
    std::shared_ptr<ListenerDelegate> listenerDelegate_;
};

} // namespace orvella
