// Giving a fan-control session back: the agent's request and the helper's answers.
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

// The request names only the session to give back; the defaulted equality compares that identifier
// alone.
struct ReleaseSessionRequest {
    SessionID sessionID;
    friend bool operator==(const ReleaseSessionRequest&, const ReleaseSessionRequest&) = default;
};

// The enumerator order does not set the wire codes: those come from the table below, numbered 1 to
// 3.
enum class ReleaseSessionRejection : std::uint8_t { noActiveSession, operationInProgress, wrongSession };

// Each case's raw value (its name) and its wire code in agent-helper frames.
inline constexpr EnumCaseTable<ReleaseSessionRejection, std::string_view, 3> releaseSessionRejectionCases{{
    {ReleaseSessionRejection::noActiveSession, "noActiveSession", 1},
    {ReleaseSessionRejection::operationInProgress, "operationInProgress", 2},
    {ReleaseSessionRejection::wrongSession, "wrongSession", 3},
}};
// Checked at compile time, so a table that leaves out or repeats a case stops the build.
static_assert(listsEveryCaseOnce(releaseSessionRejectionCases));
// Sized 3 to match the table's three entries and the enum's three cases.
inline constexpr std::array<ReleaseSessionRejection, 3> allReleaseSessionRejections =
    allCasesIn(releaseSessionRejectionCases);
// Converts a case to its name from the table's string column, such as "wrongSession".
std::string_view rawValue(ReleaseSessionRejection rejection);
// Answers an empty optional when the string names no case.
std::optional<ReleaseSessionRejection> releaseSessionRejectionFromRaw(std::string_view raw);

// Holds exactly one of three outcomes in a variant; callers build it through the static factories
// below.
struct ReleaseSessionResult {
    // Carries no data, so any two instances compare equal.
    struct ReleasedWithoutOverride {
        friend bool operator==(const ReleasedWithoutOverride&, const ReleasedWithoutOverride&) = default;
    };
    // Carries the outcome of handing the fans back to the system.
    struct Restored {
        RestorationResult restoration;
        friend bool operator==(const Restored&, const Restored&) = default;
    };
    struct Rejected {
        ReleaseSessionRejection reason;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    using Value = std::variant<ReleasedWithoutOverride, Restored, Rejected>;

    // Each factory wraps its alternative into the variant by aggregate initialisation.
    static ReleaseSessionResult releasedWithoutOverride() { return {ReleasedWithoutOverride{}}; }
    static ReleaseSessionResult restored(const RestorationResult& restoration) {
        return {Restored{restoration}};
    }
    static ReleaseSessionResult rejected(ReleaseSessionRejection reason) { return {Rejected{reason}}; }

    Value value;
    // Two results are equal only when they hold the same alternative with equal payloads.
    friend bool operator==(const ReleaseSessionResult&, const ReleaseSessionResult&) = default;
};

} // namespace orvella
