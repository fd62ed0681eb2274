// The termination outcomes.
#include <HelperRuntime/HelperTerminationOutcome.hpp>

namespace orvella {

// Only notRequired and a verified restoration answer notice with exit status 0; every other
// outcome is critical with exit status 1.
HelperTerminationOutcome HelperTerminationOutcome::of(const RestoreSystemControlResult& result) {
    const auto failed = [](std::string text) {
        return HelperTerminationOutcome{std::move(text), ThermalLogLevel::critical, 1};
    };
    const auto* restored = std::get_if<RestoreSystemControlResult::Restored>(&result.value);
    // A rejection (operationInProgress or wrongSession) carries no restoration, so it counts as a
    // failure.
    if (!restored) {
        return failed("rejected");
    }
    const auto& restoration = restored->restoration.value;
    if (std::holds_alternative<RestorationResult::NotRequired>(restoration)) {
        return {"not_required", ThermalLogLevel::notice, 0};
    }
    if (std::holds_alternative<RestorationResult::AppleOwnershipVerified>(restoration)) {
        return {"apple_ownership_verified", ThermalLogLevel::notice, 0};
    }
    if (std::holds_alternative<RestorationResult::AppleOwnershipVerifiedRecordPending>(restoration)) {
        // The fans are handed back but the journal was not updated, so the exit status is still 1.
        return failed("record_pending");
    }
    // By elimination this is a hardware fault; its fault case is not carried in the text.
    return failed("hardware_fault");
}

} // namespace orvella
