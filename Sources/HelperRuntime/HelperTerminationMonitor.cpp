// Waiting for the termination signals.
#include <HelperRuntime/HelperTerminationMonitor.hpp>
#include <csignal>

namespace orvella {

HelperTerminationMonitor::HelperTerminationMonitor(asio::io_context& queue,
                                                   std::function<void()> onTermination)
    : queue_(queue), onTermination_(std::move(onTermination)) {}

HelperTerminationMonitor::~HelperTerminationMonitor() {
    if (sources_) {
        std::error_code ignored;
        sources_->cancel(ignored);
    }
}

void HelperTerminationMonitor::activate() {
    if (sources_) {
        return;
    }
    sources_ = std::make_unique<asio::signal_set>(queue_);
    for (const int signal : {SIGTERM, SIGINT}) {
        // Ignored until the set's own handler is in place, so no signal can end the process meanwhile.
        std::signal(signal, SIG_IGN);
        sources_->add(signal);
    }
    // Not waited for again: a later signal finds the process already on its way out.
    sources_->async_wait([this](const std::error_code& error, int) {
        if (!error) {
            onTermination_();
        }
    });
}

} // namespace orvella
