// The longest lease the helper grants: the lease the agent asks for.
#pragma once

#include <FanControlContracts/Mac165ControlTimingBudget.hpp>
#include <cstdint>

namespace orvella {

class HelperRuntimeLeasePolicy {
public:
    HelperRuntimeLeasePolicy() = delete;

    static constexpr std::uint64_t maximumNanoseconds = Mac165ControlTimingBudget::requestedLeaseNanoseconds;
};

} // namespace orvella
