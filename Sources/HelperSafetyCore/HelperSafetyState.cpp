// Raw values of the safety states and the state each restoration outcome leads to.
#include <HelperSafetyCore/HelperSafetyState.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <type_traits>
#include <utility>

namespace orvella {
namespace {

// std::visit needs an overload for each RestorationResult alternative, so a new restoration
// outcome fails the build until its next state is chosen here.
struct NextState {
    HelperSafetyState operator()(const RestorationResult::NotRequired&) const {
        return HelperSafetyState::appleOwned;
    }
    // A verified restoration and a needless one both return the helper to appleOwned.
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

// Both directions look up the same case table, so a name and its state always round-trip.
std::string_view rawValue(HelperSafetyState state) {
    return rawValueIn(helperSafetyStateCases, state);
}

std::optional<HelperSafetyState> helperSafetyStateFromRaw(std::string_view raw) {
    return caseWithRawValue(helperSafetyStateCases, raw);
}

HelperSafetyState stateAfterRestoration(const RestorationResult& result) {
    return std::visit(NextState{}, result.value);
}

} // namespace orvella
