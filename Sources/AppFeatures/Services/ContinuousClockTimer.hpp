// One-shot waits on the continuous clock, which keeps counting while the machine sleeps.
#pragma once

#include <RuntimePrimitives/Duration.hpp>
#include <functional>

namespace orvella {

class ContinuousClockTimer {
public:
    virtual ~ContinuousClockTimer() = default;
    // Calls fire once, on the calling thread's event loop, when delay has passed (no tolerance); never
    // after the timer was destroyed.
    virtual void schedule(Duration delay, std::function<void()> fire) = 0;
};

} // namespace orvella
