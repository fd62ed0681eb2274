// Forwarding of the dashboard model's calls to the agent's client, across the two threads.
#include <AppFeatures/AgentLink/XPCDashboardProvider.hpp>
#include <AppFeatures/Failures/ErrorTypeName.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <optional>
#include <utility>

namespace orvella {

namespace {

struct Events {
    const char* failure;
    // Logged as a notice when the operation succeeded; none when null.
    const char* success = nullptr;
};

// g++ 12 takes Asio's coroutine-frame allocator and its sized delete for a mismatched pair once both are
// inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Awaits one operation of the client on its thread, logs its outcome, and posts the result to the GUI
// thread. The client is held until the operation has ended.
template <typename Value>
asio::awaitable<void> forward([[maybe_unused]] std::shared_ptr<AgentXPCClient> client,
                              asio::awaitable<Value> operation, std::shared_ptr<EventLogging> logger,
                              Events events, MainThreadQueue::Poster results,
                              std::function<void(ProviderResult<Value>)> completion) {
    std::optional<ProviderResult<Value>> result;
    try {
        result.emplace(std::in_place_index<0>, co_await std::move(operation));
    } catch (...) {
        result.emplace(std::in_place_index<1>, std::current_exception());
    }
    if (const auto* error = std::get_if<std::exception_ptr>(&*result)) {
        logger->record(ThermalLogLevel::warning, events.failure,
                       EventMetadata{{"error_type", errorTypeName(*error)}});
    } else if (events.success != nullptr) {
        logger->record(ThermalLogLevel::notice, events.success);
    }
    results.post([completion = std::move(completion), result = std::move(*result)]() mutable {
        completion(std::move(result));
    });
}

asio::awaitable<std::monostate> withoutValue(asio::awaitable<void> operation) {
    co_await std::move(operation);
    co_return std::monostate{};
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace

XPCDashboardProvider::XPCDashboardProvider(std::shared_ptr<AgentXPCClient> client,
                                           asio::any_io_executor executor,
                                           std::shared_ptr<EventLogging> logger)
    : client_(std::move(client)), executor_(std::move(executor)), logger_(std::move(logger)) {}

void XPCDashboardProvider::fetchDashboard(std::int64_t historyLimit, FetchCompletion completion) {
    asio::co_spawn(executor_,
                   forward(client_, client_->fetchDashboard(historyLimit), logger_,
                           Events{.failure = "app.xpc_dashboard_failed"}, results_.poster(),
                           std::move(completion)),
                   asio::detached);
}

void XPCDashboardProvider::deleteHistory(DeleteCompletion completion) {
    asio::co_spawn(
        executor_,
        forward(client_, withoutValue(client_->deleteHistory()), logger_,
                Events{.failure = "app.xpc_delete_history_failed", .success = "app.history_deleted"},
                results_.poster(), std::move(completion)),
        asio::detached);
}

void XPCDashboardProvider::submitCoolingIntent(UUID intentID, std::uint64_t expectedRevision,
                                               CoolingIntent intent, IntentCompletion completion) {
    asio::co_spawn(
        executor_,
        forward(client_, client_->submitCoolingIntent(intentID, expectedRevision, std::move(intent)), logger_,
                Events{.failure = "app.xpc_cooling_intent_failed"}, results_.poster(), std::move(completion)),
        asio::detached);
}

} // namespace orvella
