// A signed span of time kept exactly as whole seconds and attoseconds (10^-18 s).
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>

namespace orvella {

__extension__ typedef __int128 Int128;

class Duration {
public:
    static constexpr Int128 attosecondsPerSecond = 1'000'000'000'000'000'000;
    static constexpr Int128 attosecondsPerNanosecond = 1'000'000'000;

    constexpr Duration() = default;

    static constexpr Duration zero() { return Duration{}; }
    static constexpr Duration fromAttoseconds(Int128 attoseconds) { return Duration{attoseconds}; }
    template <std::integral I> static constexpr Duration nanoseconds(I value) {
        return Duration{static_cast<Int128>(value) * attosecondsPerNanosecond};
    }
    template <std::integral I> static constexpr Duration milliseconds(I value) {
        return Duration{static_cast<Int128>(value) * 1'000'000 * attosecondsPerNanosecond};
    }
    template <std::integral I> static constexpr Duration seconds(I value) {
        return Duration{static_cast<Int128>(value) * attosecondsPerSecond};
    }
    // Fractional forms round to the nearest attosecond; NaN, infinities and values past about 8.5e19 s
    // throw std::out_of_range.
    static Duration seconds(double value);
    static Duration nanoseconds(double value);

    // Whole seconds and the attosecond remainder; both carry the sign of the duration.
    constexpr std::int64_t wholeSeconds() const {
        return static_cast<std::int64_t>(attoseconds_ / attosecondsPerSecond);
    }
    constexpr std::int64_t subsecondAttoseconds() const {
        return static_cast<std::int64_t>(attoseconds_ % attosecondsPerSecond);
    }
    constexpr Int128 totalAttoseconds() const { return attoseconds_; }
    double inSeconds() const;

    friend constexpr bool operator==(Duration, Duration) = default;
    friend constexpr std::strong_ordering operator<=>(Duration a, Duration b) {
        return a.attoseconds_ <=> b.attoseconds_;
    }
    friend constexpr Duration operator+(Duration a, Duration b) {
        return Duration{a.attoseconds_ + b.attoseconds_};
    }
    friend constexpr Duration operator-(Duration a, Duration b) {
        return Duration{a.attoseconds_ - b.attoseconds_};
    }
    friend constexpr Duration operator-(Duration a) { return Duration{-a.attoseconds_}; }

private:
    constexpr explicit Duration(Int128 attoseconds) : attoseconds_(attoseconds) {}
    Int128 attoseconds_ = 0;
};

} // namespace orvella
