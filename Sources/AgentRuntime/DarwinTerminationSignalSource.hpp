// SIGTERM (from the service manager) and SIGINT, delivered on the main loop.
#pragma once

#include <AgentRuntime/AgentLifecycleInterfaces.hpp>
#include <asio/any_io_executor.hpp>
#include <asio/signal_set.hpp>
#include <memory>
#include <mutex>
#include <optional>

namespace orvella {

class DarwinTerminationSignalSource final
    : public AgentTerminationEventSourcing,
      public std::enable_shared_from_this<DarwinTerminationSignalSource> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    static constexpr int handledSignals[] = {15, 2}; // SIGTERM, then SIGINT

    // The handler runs on a thread that runs the loop's executor.
    static std::shared_ptr<DarwinTerminationSignalSource> make(asio::any_io_executor loop);
    DarwinTerminationSignalSource(Passkey, asio::any_io_executor loop);
    ~DarwinTerminationSignalSource() override;

    // Takes SIGTERM and SIGINT away from their default action (ending the process) before waiting for
    // them, so that no signal ends the process meanwhile; every later signal reaches the handler. Only
    // the first call does anything.
    void start(Handler handler) override;
    void stop() override;

private:
    void wait();

    const asio::any_io_executor loop_;
    std::mutex lock_;
    // Guarded by lock_.
    std::optional<asio::signal_set> signals_;
    Handler handler_;
};

} // namespace orvella
