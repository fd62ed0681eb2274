// The system uptime clock and the hand-moved clock used by tests.
#include <RuntimePrimitives/MonotonicClock.hpp>
#include <ctime>

namespace orvella {

MonotonicInstant SystemMonotonicClock::now() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return MonotonicInstant{static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL +
                            static_cast<std::uint64_t>(now.tv_nsec)};
}

ManualMonotonicClock::ManualMonotonicClock(std::uint64_t initialNanoseconds) : value_(initialNanoseconds) {}

MonotonicInstant ManualMonotonicClock::now() const {
    std::lock_guard guard(lock_);
    return MonotonicInstant{value_};
}

void ManualMonotonicClock::advance(Duration by) {
    const std::int64_t seconds = by.wholeSeconds();
    const std::int64_t attoseconds = by.subsecondAttoseconds();
    // Durations past about 584 years do not fit the clock; the product simply wraps like the sum.
    const std::uint64_t wholeNanoseconds =
        seconds > 0 ? static_cast<std::uint64_t>(seconds) * 1'000'000'000ULL : 0;
    const std::uint64_t fractionalNanoseconds =
        attoseconds < 1'000'000'000 ? 0 : static_cast<std::uint64_t>(attoseconds / 1'000'000'000);
    std::lock_guard guard(lock_);
    value_ = value_ + wholeNanoseconds + fractionalNanoseconds;
}

} // namespace orvella
