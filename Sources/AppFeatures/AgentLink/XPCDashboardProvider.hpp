// The dashboard model's provider over the app's client of the agent: forwards each operation once (no
// retry, no time-out of its own), logs failures by the class of their error and a deletion that happened,
// and hands every result, unchanged, back to the GUI thread.
#pragma once

#include <AppAgentIPC/AgentXPCClient.hpp>
#include <AppFeatures/Dashboard/DashboardProviding.hpp>
#include <AppFeatures/Threading/MainThreadQueue.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <asio/any_io_executor.hpp>
#include <memory>

namespace orvella {

class XPCDashboardProvider final : public DashboardProviding {
public:
    // Made on the GUI thread, where the completions run. The client's calls start on `executor`, the
    // executor of the client's own Asio thread. The logger must accept events from that thread.
    XPCDashboardProvider(std::shared_ptr<AgentXPCClient> client, asio::any_io_executor executor,
                         std::shared_ptr<EventLogging> logger);

    // Failures log a warning with "error_type": "app.xpc_dashboard_failed", "app.xpc_delete_history_failed",
    // "app.xpc_cooling_intent_failed"; a deletion logs the notice "app.history_deleted". A rejected intent
    // is a result and logs nothing.
    void fetchDashboard(std::int64_t historyLimit, FetchCompletion completion) override;
    void deleteHistory(DeleteCompletion completion) override;
    void submitCoolingIntent(UUID intentID, std::uint64_t expectedRevision, CoolingIntent intent,
                             IntentCompletion completion) override;

private:
    std::shared_ptr<AgentXPCClient> client_;
    asio::any_io_executor executor_;
    std::shared_ptr<EventLogging> logger_;
    MainThreadQueue results_;
};

} // namespace orvella
