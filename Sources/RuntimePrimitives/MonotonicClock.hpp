// The source of the current monotonic instant: the system's uptime clock, or a clock moved by hand.
#pragma once

#include <RuntimePrimitives/Duration.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <cstdint>
#include <mutex>

namespace orvella {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual MonotonicInstant now() const = 0;
};

// CLOCK_MONOTONIC: starts near 0 at boot and leaves out time asleep.
class SystemMonotonicClock final : public MonotonicClock {
public:
    MonotonicInstant now() const override;
};

// Shared by whoever holds it; safe to read and advance from several threads.
class ManualMonotonicClock final : public MonotonicClock {
public:
    explicit ManualMonotonicClock(std::uint64_t initialNanoseconds);

    MonotonicInstant now() const override;
    // Moves forward by a duration; negative durations and sub-nanosecond parts add nothing, and the
    // reading wraps around modulo 2^64.
    void advance(Duration by);

private:
    mutable std::mutex lock_;
    std::uint64_t value_;
};

} // namespace orvella
