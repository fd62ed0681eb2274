// When the agent stops trusting a lease: counted from just before the request was sent, not from when the
// reply came, so the agent's deadline never falls after the helper's.
#pragma once

#include <FanControlContracts/LeaseDuration.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <cstdint>
#include <limits>
#include <optional>

namespace orvella {

struct ConservativeLeaseDeadline {
    // None when the sum does not fit in 64 bits.
    std::optional<MonotonicInstant> deadline(MonotonicInstant requestStart, LeaseDuration lease) const {
        if (requestStart.rawValue() > std::numeric_limits<std::uint64_t>::max() - lease.rawValue()) {
            return std::nullopt;
        }
        return MonotonicInstant(requestStart.rawValue() + lease.rawValue());
    }
};

} // namespace orvella
