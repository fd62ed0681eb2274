// A wall-clock instant as seconds (with fraction) since 2001-01-01 00:00:00 UTC, the reference date of
// stored documents. Used for display and storage order only; intervals use MonotonicInstant.
#pragma once

#include <RuntimePrimitives/WallClock.hpp>
#include <compare>

namespace orvella {

class Date {
public:
    // Seconds from 1970-01-01 to 2001-01-01.
    static constexpr double referenceDateSince1970 = 978307200.0;

    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReferenceDate) : seconds_(secondsSinceReferenceDate) {}

    static constexpr Date fromTimeIntervalSince1970(double seconds) {
        return Date(seconds - referenceDateSince1970);
    }

    // The one conversion between the wall clock and stored dates (to the nanosecond, rounding to nearest).
    static Date from(WallClockTime time);
    WallClockTime wallClockTime() const;

    constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
    constexpr double timeIntervalSince1970() const { return seconds_ + referenceDateSince1970; }

    friend constexpr bool operator==(Date, Date) = default;
    friend constexpr auto operator<=>(Date, Date) = default;

private:
    double seconds_ = 0;
};

} // namespace orvella
