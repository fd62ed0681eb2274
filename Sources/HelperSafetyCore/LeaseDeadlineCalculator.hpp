// Lease deadlines in unsigned 64-bit nanoseconds of monotonic time, with overflow refused.
#pragma once

#include <FanControlContracts/LeaseDuration.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <optional>

namespace orvella {

struct LeaseDeadlineCalculator {
    // now + lease; no deadline when the sum does not fit in 64 bits.
    std::optional<MonotonicInstant> deadline(MonotonicInstant now, LeaseDuration lease) const {
        if (lease.rawValue() > UINT64_MAX - now.rawValue()) {
            return std::nullopt;
        }
        return MonotonicInstant{now.rawValue() + lease.rawValue()};
    }

    // A deadline equal to now has already passed.
    bool hasExpired(MonotonicInstant deadline, MonotonicInstant now) const { return now >= deadline; }
};

} // namespace orvella
