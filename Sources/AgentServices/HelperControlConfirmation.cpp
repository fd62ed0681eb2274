// Whether a confirmation still vouches for the cooling shown to the user.
#include <AgentServices/HelperControlConfirmation.hpp>
#include <FanControlContracts/NormalizedDemand.hpp>
#include <cmath>

namespace orvella {

bool HelperControlConfirmation::confirms(std::uint64_t currentPreferenceRevision,
                                         std::optional<double> evaluatedDemand, MonotonicInstant at) const {
    if (currentPreferenceRevision != preferenceRevision || !(at < leaseDeadline)) {
        return false;
    }
    if (!evaluatedDemand || !std::isfinite(*evaluatedDemand)) {
        return false;
    }
    return receipt.demand == normalizedDemandFromFraction(*evaluatedDemand);
}

} // namespace orvella
