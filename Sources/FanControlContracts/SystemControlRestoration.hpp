// Asking the helper to hand the fans back to the system at once, and its answers.
#pragma once

#include <FanControlContracts/ContractIdentifiers.hpp>
#include <FanControlContracts/RestorationResult.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace orvella {

// Without a session identifier the helper ends whatever session it holds.
struct RestoreSystemControlRequest {
    std::optional<SessionID> sessionID;
    friend bool operator==(const RestoreSystemControlRequest&, const RestoreSystemControlRequest&) = default;
};

enum class RestoreRequestRejection : std::uint8_t { operationInProgress, wrongSession };

// Each case's raw value (its name) and its wire code in agent-helper frames.
inline constexpr EnumCaseTable<RestoreRequestRejection, std::string_view, 2> restoreRequestRejectionCases{{
    {RestoreRequestRejection::operationInProgress, "operationInProgress", 1},
    {RestoreRequestRejection::wrongSession, "wrongSession", 2},
}};
static_assert(listsEveryCaseOnce(restoreRequestRejectionCases));
inline constexpr std::array<RestoreRequestRejection, 2> allRestoreRequestRejections =
    allCasesIn(restoreRequestRejectionCases);
std::string_view rawValue(RestoreRequestRejection rejection);
std::optional<RestoreRequestRejection> restoreRequestRejectionFromRaw(std::string_view raw);

struct RestoreSystemControlResult {
    struct Restored {
        RestorationResult restoration;
        friend bool operator==(const Restored&, const Restored&) = default;
    };
    struct Rejected {
        RestoreRequestRejection reason;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    using Value = std::variant<Restored, Rejected>;

    static RestoreSystemControlResult restored(const RestorationResult& restoration) {
        return {Restored{restoration}};
    }
    static RestoreSystemControlResult rejected(RestoreRequestRejection reason) { return {Rejected{reason}}; }

    Value value;
    friend bool operator==(const RestoreSystemControlResult&, const RestoreSystemControlResult&) = default;
};

} // namespace orvella
