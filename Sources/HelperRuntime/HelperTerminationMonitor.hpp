// Turns the first SIGTERM or SIGINT into one call of the termination handler on the main loop.
#pragma once

#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>
#include <functional>
#include <memory>

namespace orvella {

class HelperTerminationMonitor {
public:
    // onTermination runs on a thread that runs `queue`.
    HelperTerminationMonitor(asio::io_context& queue, std::function<void()> onTermination);
    // Cancels the wait; the signals' handling stays with the process.
    ~HelperTerminationMonitor();
    HelperTerminationMonitor(const HelperTerminationMonitor&) = delete;
    HelperTerminationMonitor& operator=(const HelperTerminationMonitor&) = delete;

    // Takes SIGTERM, then SIGINT, away from their default action (ending the process) and waits for
    // either. Only the first call does anything; only the first signal calls the handler.
    void activate();

private:
    asio::io_context& queue_;
    std::function<void()> onTermination_;
    std::unique_ptr<asio::signal_set> sources_;
};

} // namespace orvella
