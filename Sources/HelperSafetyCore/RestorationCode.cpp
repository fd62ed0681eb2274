// Log codes of restoration outcomes.
#include <HelperSafetyCore/RestorationCode.hpp>

namespace orvella {
namespace {

// One overload per alternative, so std::visit fails to compile if RestorationResult gains an
// alternative with no case here.
struct Code {
    std::string operator()(const RestorationResult::NotRequired&) const { return "not_required"; }
    std::string operator()(const RestorationResult::AppleOwnershipVerified&) const {
        return "apple_ownership_verified";
    }
    std::string operator()(const RestorationResult::AppleOwnershipVerifiedRecordPending&) const {
        return "apple_ownership_verified_record_pending";
    }
    std::string operator()(const RestorationResult::HardwareFault& fault) const {
        return "hardware_fault_" + std::string{rawValue(fault.fault)};
    }
};

} // namespace

std::string restorationCode(const RestorationResult& result) {
    return std::visit(Code{}, result.value);
}

// The record-pending outcome and every hardware fault count as incomplete: ownership is settled
// only once the journal holds the verified state, or when nothing needed restoring.
bool restorationIsComplete(const RestorationResult& result) {
    return std::holds_alternative<RestorationResult::NotRequired>(result.value) ||
           std::holds_alternative<RestorationResult::AppleOwnershipVerified>(result.value);
}

} // namespace orvella
