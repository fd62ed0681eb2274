// The system wall clock.
#include <RuntimePrimitives/WallClock.hpp>

namespace orvella {

WallClockTime SystemWallClock::now() const {
    return std::chrono::system_clock::now();
}

std::shared_ptr<const WallClock> SystemWallClock::shared() {
    // A function-local static is built once, on the first call; every caller gets a pointer
    // sharing that one instance.
    static const auto instance = std::make_shared<const SystemWallClock>();
    return instance;
}

} // namespace orvella
