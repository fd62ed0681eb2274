// The client's thread and the provider over it.
#include <AppFeatures/AgentLink/XPCDashboardProvider.hpp>
#include <AppRuntime/AgentConnection.hpp>
#include <Platform/IPC/UnixSocketConnectionFactory.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <optional>
#include <thread>

namespace orvella {

// Members are destroyed in reverse order, so the factory, which is built on the context, goes
// before it.
struct AgentConnection::Running {
    // The concurrency hint of 1 matches the single thread that runs the context.
    asio::io_context context{1};
    UnixSocketConnectionFactory factory{context};
    std::shared_ptr<AgentXPCClient> client;
    // Keeps `run()` from returning while no handler is pending; the destructor resets it to let
    // the context wind down.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
};

AgentConnection::AgentConnection(AgentXPCClientSettings settings) : running_(std::make_unique<Running>()) {
    // The client exists before the thread starts, so the thread never sees a half-built `Running`.
    running_->client = AgentXPCClient::make(running_->context.get_executor(), running_->factory, WireCodec{},
                                            std::move(settings));
    running_->work.emplace(running_->context.get_executor());
    running_->thread = std::thread([context = &running_->context] { context->run(); });
}

// The guard is released, the context stopped and the thread joined first. After that no handler
// can run while the client and its connections are torn down, and calls still waiting never
// complete.
AgentConnection::~AgentConnection() {
    running_->work.reset();
    running_->context.stop();
    running_->thread.join();
    // The connections hold handlers of the context: they go with the client, before the context.
    running_->client.reset();
}

const std::shared_ptr<AgentXPCClient>& AgentConnection::client() const {
    return running_->client;
}

// Each provider shares the one client and posts onto the same context.
std::unique_ptr<DashboardProviding>
AgentConnection::makeProvider(std::shared_ptr<EventLogging> logger) const {
    return std::make_unique<XPCDashboardProvider>(running_->client, running_->context.get_executor(),
                                                  std::move(logger));
}

} // namespace orvella
