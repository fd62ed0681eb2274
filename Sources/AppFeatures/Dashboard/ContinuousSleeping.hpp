// Waits measured on the continuous clock, which keeps counting while the machine sleeps: the dashboard's
// polling interval. Tests hand in a clock they move by hand.
#pragma once

#include <RuntimePrimitives/Duration.hpp>
#include <functional>
#include <memory>

namespace orvella {

class ContinuousSleeping {
public:
    // A sleep under way; destroying it cancels it, after which its function never runs.
    class Sleep {
    public:
        virtual ~Sleep() = default;
    };

    virtual ~ContinuousSleeping() = default;

    // Runs `woken` once, on the calling thread and never within this call, when `duration` has passed
    // (at once for a duration of zero or less), unless the returned sleep is destroyed first.
    virtual std::unique_ptr<Sleep> sleep(Duration duration, std::function<void()> woken) = 0;
};

} // namespace orvella
