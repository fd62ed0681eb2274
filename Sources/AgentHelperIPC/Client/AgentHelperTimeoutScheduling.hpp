// Delayed, cancellable work for the agent's request time-outs: a deadline queue on an Asio executor, or a
// hand-moved scheduler in tests.
#pragma once

#include <asio/any_io_executor.hpp>
#include <chrono>
#include <functional>
#include <memory>

namespace orvella {

class AgentHelperTimeoutScheduling {
public:
    virtual ~AgentHelperTimeoutScheduling() = default;

    // Runs work once after the delay, on a thread of the scheduler's choosing, unless the returned cancel
    // function ran first. Cancelling may happen on any thread, once, also after the work ran.
    virtual std::function<void()> schedule(std::chrono::nanoseconds delay, std::function<void()> work) = 0;
};

// Deadlines on the steady clock (CLOCK_MONOTONIC, which does not count time asleep), kept in one queue with
// one timer on the given serial executor (a strand), where the work runs. A request costs an entry in the
// queue and nothing of the timer: the timer is moved only for a deadline earlier than the one it waits
// for, and a cancelled deadline leaves it waiting, to find nothing due when it goes off. Its executor
// therefore keeps work until then, at most one delay after the last request, or until the scheduler goes
// away. Scheduling and cancelling may happen on any thread; moving the timer runs on its executor, at once
// when the calling thread may run it.
class AsioTimeoutScheduler final : public AgentHelperTimeoutScheduling {
public:
    explicit AsioTimeoutScheduler(asio::any_io_executor executor);
    // Work still waiting never runs; the timer is let go on its executor.
    ~AsioTimeoutScheduler() override;
    AsioTimeoutScheduler(const AsioTimeoutScheduler&) = delete;
    AsioTimeoutScheduler& operator=(const AsioTimeoutScheduler&) = delete;

    std::function<void()> schedule(std::chrono::nanoseconds delay, std::function<void()> work) override;

private:
    class Queue;
    std::shared_ptr<Queue> queue_;
};

} // namespace orvella
