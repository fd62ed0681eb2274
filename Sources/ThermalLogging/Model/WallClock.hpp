// Wall-clock time for log records and manifests: the platform's system clock, or one a test moves.
#pragma once

#include <chrono>
#include <functional>

namespace orvella {

using WallClockTime = std::chrono::system_clock::time_point;
// Callable from any thread.
using WallClock = std::function<WallClockTime()>;

inline WallClock systemWallClock() {
    return [] { return std::chrono::system_clock::now(); };
}

} // namespace orvella
