// A point of monotonic uptime, in nanoseconds since boot (time asleep not counted).
#pragma once

#include <RuntimePrimitives/Duration.hpp>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace orvella {

class MonotonicInstant {
public:
    constexpr explicit MonotonicInstant(std::uint64_t rawValue) : rawValue_(rawValue) {}

    constexpr std::uint64_t rawValue() const { return rawValue_; }

    // Time elapsed from an earlier instant to this one: never negative, capped at 2^63 - 1 ns.
    Duration durationSince(MonotonicInstant earlier) const;

    friend constexpr bool operator==(MonotonicInstant, MonotonicInstant) = default;
    friend constexpr auto operator<=>(MonotonicInstant, MonotonicInstant) = default;

private:
    std::uint64_t rawValue_;
};

} // namespace orvella

template <> struct std::hash<orvella::MonotonicInstant> {
    std::size_t operator()(orvella::MonotonicInstant instant) const noexcept {
        return std::hash<std::uint64_t>{}(instant.rawValue());
    }
};
