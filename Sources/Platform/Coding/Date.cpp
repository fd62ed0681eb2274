// Conversions between stored dates and the wall clock.
#include <Platform/Coding/Date.hpp>
#include <cmath>

namespace orvella {

namespace {
constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
}

Date Date::from(WallClockTime time) {
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    // Whole seconds first keep the sub-second part exact to the nanosecond's double precision.
    std::int64_t seconds = sinceEpoch / nanosecondsPerSecond;
    std::int64_t nanoseconds = sinceEpoch % nanosecondsPerSecond;
    if (nanoseconds < 0) {
        seconds -= 1;
        nanoseconds += nanosecondsPerSecond;
    }
    const double whole = static_cast<double>(seconds) - referenceDateSince1970;
    return Date(whole + static_cast<double>(nanoseconds) / 1e9);
}

WallClockTime Date::wallClockTime() const {
    const double sinceEpoch = timeIntervalSince1970();
    const double whole = std::floor(sinceEpoch);
    // Dates beyond the clock's range (about ±292 years around 1970) stop at its ends.
    constexpr double limit = 9.2e9;
    if (!(whole > -limit)) {
        return WallClockTime::min();
    }
    if (!(whole < limit)) {
        return WallClockTime::max();
    }
    const auto nanoseconds = static_cast<std::int64_t>(std::llround((sinceEpoch - whole) * 1e9));
    const auto total =
        std::chrono::seconds{static_cast<std::int64_t>(whole)} + std::chrono::nanoseconds{nanoseconds};
    return WallClockTime{std::chrono::duration_cast<WallClockTime::duration>(total)};
}

} // namespace orvella
