// The helper's safety states, in the order its health replies report them.
#pragma once

#include <FanControlContracts/RestorationResult.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvella {

enum class HelperSafetyState : std::uint8_t {
    // The system's automatic control owns the fans and no override may be active: the only state in
    // which a session is granted.
    appleOwned,
    // A possible override found at start, or a journal that could not be read; a restore clears it.
    recoveryRequired,
    // A session was granted and none of its updates has been applied yet.
    sessionReserved,
    // Held only while a fresh update is being written, inside one operation.
    arming,
    appControlled,
    // Never entered: a restoration runs inside the operation that needs it.
    restoringApple,
    // The system's ownership was verified but recording it failed.
    recoveryRecordPending,
    // The last restoration could not verify the system's ownership.
    hardwareFault,
};

inline constexpr EnumCaseTable<HelperSafetyState, std::string_view, 8> helperSafetyStateCases{{
    {HelperSafetyState::appleOwned, "appleOwned"},
    {HelperSafetyState::recoveryRequired, "recoveryRequired"},
    {HelperSafetyState::sessionReserved, "sessionReserved"},
    {HelperSafetyState::arming, "arming"},
    {HelperSafetyState::appControlled, "appControlled"},
    {HelperSafetyState::restoringApple, "restoringApple"},
    {HelperSafetyState::recoveryRecordPending, "recoveryRecordPending"},
    {HelperSafetyState::hardwareFault, "hardwareFault"},
}};
static_assert(listsEveryCaseOnce(helperSafetyStateCases));
inline constexpr std::array<HelperSafetyState, 8> allHelperSafetyStates = allCasesIn(helperSafetyStateCases);

// The case name.
std::string_view rawValue(HelperSafetyState state);
// Exactly the eight case names, case-sensitively; no state for any other text.
std::optional<HelperSafetyState> helperSafetyStateFromRaw(std::string_view raw);

// Where a restoration leaves the helper: the system's hands for a verified or needless one, otherwise
// the state that keeps new sessions out.
HelperSafetyState stateAfterRestoration(const RestorationResult& result);

} // namespace orvella
