// The source of the current wall-clock time: for display, records and storage order only; intervals
// are measured with MonotonicClock.
#pragma once

#include <chrono>
#include <memory>

namespace orvella {

using WallClockTime = std::chrono::system_clock::time_point;

class WallClock {
public:
    virtual ~WallClock() = default;
    // Callable from any thread.
    virtual WallClockTime now() const = 0;
};

// The platform's real-time clock (CLOCK_REALTIME): it may jump when the user or NTP sets the time.
class SystemWallClock final : public WallClock {
public:
    WallClockTime now() const override;
    // One shared instance for the programs' composition roots and default constructors.
    static std::shared_ptr<const WallClock> shared();
};

} // namespace orvella
