// Runs lifecycle work (start-up, sleep, wake, termination) one operation at a time, in the order it was
// scheduled, however long each operation waits.
#pragma once

#include <AgentRuntime/AgentLifecycleInterfaces.hpp>
#include <asio/any_io_executor.hpp>
#include <deque>
#include <memory>
#include <mutex>

namespace orvella {

class SerialAgentLifecycleTaskScheduler final
    : public AgentLifecycleTaskScheduling,
      public std::enable_shared_from_this<SerialAgentLifecycleTaskScheduler> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // The operations run on the executor; each may suspend, and the next starts only when it has ended.
    static std::shared_ptr<SerialAgentLifecycleTaskScheduler> make(asio::any_io_executor executor);
    SerialAgentLifecycleTaskScheduler(Passkey, asio::any_io_executor executor);

    // An operation that throws ends there; the next one runs as usual.
    void schedule(Operation operation) override;

private:
    static asio::awaitable<void> drain(std::shared_ptr<SerialAgentLifecycleTaskScheduler> self);

    const asio::any_io_executor executor_;
    std::mutex lock_;
    // Guarded by lock_: the operations not yet begun, and whether a drain runs them.
    std::deque<Operation> pending_;
    bool draining_ = false;
};

} // namespace orvella
