// The size limits of the app-agent link.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvella {

struct XPCWireBudget {
    XPCWireBudget() = delete;

    // The largest encoded request envelope, in bytes (inclusive).
    static constexpr std::size_t maximumRequestBytes = 65536;
    // The largest encoded response envelope, in bytes (inclusive).
    static constexpr std::size_t maximumResponseBytes = 4194304;
    // The largest history limit a dashboard request may carry; both ends clamp to it.
    static constexpr std::int64_t maximumHistorySamples = 600;
};

} // namespace orvella
