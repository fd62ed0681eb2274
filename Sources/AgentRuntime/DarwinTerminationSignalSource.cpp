// Waiting for the termination signals.
#include <AgentRuntime/DarwinTerminationSignalSource.hpp>
#include <csignal>
#include <utility>

namespace orvella {

// Pins the order of handledSignals at compile time.
static_assert(DarwinTerminationSignalSource::handledSignals[0] == SIGTERM &&
              DarwinTerminationSignalSource::handledSignals[1] == SIGINT);

std::shared_ptr<DarwinTerminationSignalSource>
DarwinTerminationSignalSource::make(asio::any_io_executor loop) {
    return std::make_shared<DarwinTerminationSignalSource>(Passkey{}, std::move(loop));
}

DarwinTerminationSignalSource::DarwinTerminationSignalSource(Passkey, asio::any_io_executor loop)
    : loop_(std::move(loop)) {}

DarwinTerminationSignalSource::~DarwinTerminationSignalSource() {
    stop();
}

// A second start is ignored and keeps the first handler. Each signal is set to SIG_IGN before it
// is added to the set.
void DarwinTerminationSignalSource::start(Handler handler) {
    std::lock_guard guard{lock_};
    if (signals_) {
        return;
    }
    handler_ = std::move(handler);
    signals_.emplace(loop_);
    for (const int signal : handledSignals) {
        std::signal(signal, SIG_IGN);
        signals_->add(signal);
    }
    wait();
}

void DarwinTerminationSignalSource::stop() {
    std::lock_guard guard{lock_};
    if (signals_) {
        std::error_code ignored;
        signals_->cancel(ignored);
    }
    handler_ = nullptr;
}

// Called with lock_ held.
void DarwinTerminationSignalSource::wait() {
    // The weak pointer lets the source be destroyed while a wait is pending. A cancelled wait
    // returns without re-arming.
    signals_->async_wait([weak = weak_from_this()](const std::error_code& error, int signalNumber) {
        const auto self = weak.lock();
        if (!self || error) {
            return;
        }
        Handler handler;
        {
            std::lock_guard guard{self->lock_};
            handler = self->handler_;
            // After stop the handler is empty, so no further wait is armed.
            if (!handler) {
                return;
            }
            // Re-arming before the handler runs catches a signal that arrives during the handler.
            // The handler itself runs outside lock_, so it may call stop or start, which take that
            // lock.
            self->wait();
        }
        handler(signalNumber);
    });
}

} // namespace orvella
