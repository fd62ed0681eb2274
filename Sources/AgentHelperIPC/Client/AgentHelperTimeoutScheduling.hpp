// Delayed, cancellable work for the agent's request time-outs: timers of an Asio executor, or a hand-moved
// scheduler in tests.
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

// Steady-clock timers (CLOCK_MONOTONIC, which does not count time asleep) on the given serial executor (a
// strand). The agent's client passes its own strand: a reply then cancels its time-out in the same run of
// the strand that resumes the waiting request.
class AsioTimeoutScheduler final : public AgentHelperTimeoutScheduling {
public:
    explicit AsioTimeoutScheduler(asio::any_io_executor executor);

    std::function<void()> schedule(std::chrono::nanoseconds delay, std::function<void()> work) override;

private:
    asio::any_io_executor executor_;
};

} // namespace orvella
