// Clamping requested leases.
#include <FanControlContracts/Mac165ControlTimingBudget.hpp>
#include <HelperSafetyCore/ControlLeasePolicy.hpp>
#include <algorithm>

namespace orvella {

const char* ControlLeasePolicyError::what() const noexcept {
    return "lease policy maximum lies below its minimum";
}

ControlLeasePolicy::ControlLeasePolicy(LeaseDuration minimum, LeaseDuration maximum)
    : minimum_(minimum), maximum_(maximum) {
    // Equal bounds are allowed and give a fixed lease; only a maximum strictly below the minimum
    // throws, so no policy object ever holds an inverted range.
    if (maximum < minimum) {
        throw ControlLeasePolicyError{ControlLeasePolicyError::invalidRange};
    }
}

ControlLeasePolicy ControlLeasePolicy::helper() {
    return ControlLeasePolicy{
        LeaseDuration::validatingNanoseconds(helperMinimumNanoseconds),
        LeaseDuration::validatingNanoseconds(Mac165ControlTimingBudget::requestedLeaseNanoseconds)};
}

LeaseDuration ControlLeasePolicy::grantedDuration(LeaseDuration requested) const {
    // The constructor guarantees minimum ≤ maximum, so the result always lies in range: with 2 s
    // to 50.4 s, a 1 s request becomes 2 s, a 60 s request becomes 50.4 s, and 10 s stays 10 s.
    return std::min(std::max(requested, minimum_), maximum_);
}

} // namespace orvella
