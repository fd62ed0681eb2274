// Acquiring a fan-control session: the agent's request, the helper's grant and its answers.
#pragma once

#include <FanControlContracts/ContractIdentifiers.hpp>
#include <FanControlContracts/LeaseDuration.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace orvella {

struct AcquireSessionRequest {
    RequestID requestID;
    ClientInstanceID clientInstanceID;
    LeaseDuration requestedLease;
    friend bool operator==(const AcquireSessionRequest&, const AcquireSessionRequest&) = default;
};

// Holds whatever lease it is given; the helper's lease policy decides the value.
struct SessionGrant {
    SessionID sessionID;
    LeaseDuration grantedLease;
    friend bool operator==(const SessionGrant&, const SessionGrant&) = default;
};

enum class SessionAcquisitionRejection : std::uint8_t {
    deadlineOverflow,
    helperNotAppleOwned,
    operationInProgress,
    requestIDCollision,
    sessionExpired,
    sessionAlreadyActive,
};

// Each case's raw value (its name) and its wire code in agent-helper frames.
inline constexpr EnumCaseTable<SessionAcquisitionRejection, std::string_view, 6>
    sessionAcquisitionRejectionCases{{
        {SessionAcquisitionRejection::deadlineOverflow, "deadlineOverflow", 1},
        {SessionAcquisitionRejection::helperNotAppleOwned, "helperNotAppleOwned", 2},
        {SessionAcquisitionRejection::operationInProgress, "operationInProgress", 3},
        {SessionAcquisitionRejection::requestIDCollision, "requestIDCollision", 4},
        {SessionAcquisitionRejection::sessionExpired, "sessionExpired", 5},
        {SessionAcquisitionRejection::sessionAlreadyActive, "sessionAlreadyActive", 6},
    }};
static_assert(listsEveryCaseOnce(sessionAcquisitionRejectionCases));
inline constexpr std::array<SessionAcquisitionRejection, 6> allSessionAcquisitionRejections =
    allCasesIn(sessionAcquisitionRejectionCases);
std::string_view rawValue(SessionAcquisitionRejection rejection);
// Exact, case-sensitive case names only.
std::optional<SessionAcquisitionRejection> sessionAcquisitionRejectionFromRaw(std::string_view raw);

struct SessionAcquisitionResult {
    struct Acquired {
        SessionGrant grant;
        friend bool operator==(const Acquired&, const Acquired&) = default;
    };
    // The live session was acquired by an equal request; the first grant, unchanged.
    struct Duplicate {
        SessionGrant grant;
        friend bool operator==(const Duplicate&, const Duplicate&) = default;
    };
    struct Rejected {
        SessionAcquisitionRejection reason;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    using Value = std::variant<Acquired, Duplicate, Rejected>;

    static SessionAcquisitionResult acquired(const SessionGrant& grant) { return {Acquired{grant}}; }
    static SessionAcquisitionResult duplicate(const SessionGrant& grant) { return {Duplicate{grant}}; }
    static SessionAcquisitionResult rejected(SessionAcquisitionRejection reason) {
        return {Rejected{reason}};
    }

    Value value;
    friend bool operator==(const SessionAcquisitionResult&, const SessionAcquisitionResult&) = default;
};

} // namespace orvella
