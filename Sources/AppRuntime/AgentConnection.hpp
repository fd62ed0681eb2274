// The app's link to the agent: the client of the agent's service with the Asio thread it runs on, and the
// dashboard provider over it. Made on the GUI thread; destroying it stops the thread, and calls still
// waiting then never complete.
#pragma once

#include <AppAgentIPC/AgentXPCClient.hpp>
#include <AppFeatures/Dashboard/DashboardProviding.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <memory>

namespace orvella {

class AgentConnection {
public:
    explicit AgentConnection(AgentXPCClientSettings settings = {});
    ~AgentConnection();
    AgentConnection(const AgentConnection&) = delete;
    AgentConnection& operator=(const AgentConnection&) = delete;

    const std::shared_ptr<AgentXPCClient>& client() const;
    // A provider over the client whose completions run on the calling (GUI) thread.
    std::unique_ptr<DashboardProviding> makeProvider(std::shared_ptr<EventLogging> logger) const;

private:
    struct Running;
    std::unique_ptr<Running> running_;
};

} // namespace orvella
