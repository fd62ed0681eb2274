// The serial chain of lifecycle operations.
#include <AgentRuntime/SerialAgentLifecycleTaskScheduler.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <utility>

namespace orvella {

std::shared_ptr<SerialAgentLifecycleTaskScheduler>
SerialAgentLifecycleTaskScheduler::make(asio::any_io_executor executor) {
    // Passkey is private, so only make can construct the scheduler. Every instance is therefore
    // owned by a shared_ptr, which schedule's shared_from_this needs.
    return std::make_shared<SerialAgentLifecycleTaskScheduler>(Passkey{}, std::move(executor));
}

SerialAgentLifecycleTaskScheduler::SerialAgentLifecycleTaskScheduler(Passkey, asio::any_io_executor executor)
    : executor_(std::move(executor)) {}

void SerialAgentLifecycleTaskScheduler::schedule(Operation operation) {
    bool startDrain = false;
    {
        std::lock_guard guard{lock_};
        pending_.push_back(std::move(operation));
        // exchange returns the previous flag, so only the call that turns it from false to true
        // spawns a drain. At most one drain runs at a time, and later calls only append.
        startDrain = !std::exchange(draining_, true);
    }
    if (startDrain) {
        // The drain holds a shared_ptr to the scheduler, which stays alive until the queue is
        // empty even if every caller releases it.
        asio::co_spawn(executor_, drain(shared_from_this()), asio::detached);
    }
}

asio::awaitable<void>
SerialAgentLifecycleTaskScheduler::drain(std::shared_ptr<SerialAgentLifecycleTaskScheduler> self) {
    for (;;) {
        Operation operation;
        {
            std::lock_guard guard{self->lock_};
            // The flag is cleared under the same lock as the empty check. A schedule arriving
            // afterwards sees false and starts a new drain, so no operation is stranded.
            if (self->pending_.empty()) {
                self->draining_ = false;
                co_return;
            }
            operation = std::move(self->pending_.front());
            self->pending_.pop_front();
        }
        try {
            // The operation is awaited outside the lock, so schedule can keep appending while it
            // suspends.
            co_await operation();
        } catch (...) {
            // The runtime's lifecycle operations do not throw; one that does must not stop those behind it.
        }
    }
}

} // namespace orvella
