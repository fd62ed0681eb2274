// A fan-control port that refuses every write.
#include <HelperRuntime/NoWriteHelperDependencyError.hpp>
#include <HelperRuntime/UnavailableFanControlAdapter.hpp>

namespace orvella {

HardwareControlApplyResult UnavailableFanControlAdapter::apply(NormalizedDemand) {
    // No apply result describes a write that never happened, so every call fails by throwing.
    throw NoWriteHelperDependencyError{NoWriteHelperDependencyError::physicalControlUnavailable};
}

AppleOwnershipRestoreStatus UnavailableFanControlAdapter::restoreAppleOwnership() {
    // Nothing is read back from hardware, so ownership can never be confirmed.
    return AppleOwnershipRestoreStatus::verificationFailed;
}

} // namespace orvella
