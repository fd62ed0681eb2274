// Elapsed time between two monotonic instants.
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <cstdint>

namespace orvella {

Duration MonotonicInstant::durationSince(MonotonicInstant earlier) const {
    // A later earlier argument gives zero instead of a wrapped unsigned difference.
    if (rawValue_ < earlier.rawValue_) {
        return Duration::zero();
    }
    // Caps the difference so that it fits the signed 64-bit nanosecond count without turning
    // negative.
    constexpr std::uint64_t cap = static_cast<std::uint64_t>(INT64_MAX);
    const std::uint64_t difference = rawValue_ - earlier.rawValue_;
    return Duration::nanoseconds(static_cast<std::int64_t>(difference > cap ? cap : difference));
}

} // namespace orvella
