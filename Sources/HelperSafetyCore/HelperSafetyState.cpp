// Raw values of the safety states and the state each restoration outcome leads to.
#include <HelperSafetyCore/HelperSafetyState.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <type_traits>
#include <utility>

namespace orvella {
namespace {

constexpr std::array<std::pair<HelperSafetyState, std::string_view>, 8> stateRawValues{{
    {HelperSafetyState::appleOwned, "appleOwned"},
    {HelperSafetyState::recoveryRequired, "recoveryRequired"},
    {HelperSafetyState::sessionReserved, "sessionReserved"},
    {HelperSafetyState::arming, "arming"},
    {HelperSafetyState::appControlled, "appControlled"},
    {HelperSafetyState::restoringApple, "restoringApple"},
    {HelperSafetyState::recoveryRecordPending, "recoveryRecordPending"},
    {HelperSafetyState::hardwareFault, "hardwareFault"},
}};

struct NextState {
    HelperSafetyState operator()(const RestorationResult::NotRequired&) const {
        return HelperSafetyState::appleOwned;
    }
    HelperSafetyState operator()(const RestorationResult::AppleOwnershipVerified&) const {
        return HelperSafetyState::appleOwned;
    }
    HelperSafetyState operator()(const RestorationResult::AppleOwnershipVerifiedRecordPending&) const {
        return HelperSafetyState::recoveryRecordPending;
    }
    HelperSafetyState operator()(const RestorationResult::HardwareFault&) const {
        return HelperSafetyState::hardwareFault;
    }
};

} // namespace

std::string_view rawValue(HelperSafetyState state) {
    return rawValueIn(stateRawValues, state);
}

std::optional<HelperSafetyState> helperSafetyStateFromRaw(std::string_view raw) {
    return caseWithRawValue(stateRawValues, raw);
}

HelperSafetyState stateAfterRestoration(const RestorationResult& result) {
    return std::visit(NextState{}, result.value);
}

} // namespace orvella
