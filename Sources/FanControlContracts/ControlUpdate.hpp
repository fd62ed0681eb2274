// One control update of a session and the helper's answers to it.
#pragma once

#include <FanControlContracts/ContractIdentifiers.hpp>
#include <FanControlContracts/ControlSequence.hpp>
#include <FanControlContracts/LeaseDuration.hpp>
#include <FanControlContracts/NormalizedDemand.hpp>
#include <FanControlContracts/ReasonDigest.hpp>
#include <FanControlContracts/RestorationResult.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>
#include <variant>

namespace orvella {

// Defaulted equality compares all four fields, so two requests are equal only when session,
// sequence, demand and digest all match.
struct ControlUpdateRequest {
    SessionID sessionID;
    ControlSequence sequence;
    NormalizedDemand demand;
    ReasonDigest reasonDigest;
    friend bool operator==(const ControlUpdateRequest&, const ControlUpdateRequest&) = default;
};

enum class ControlApplicationKind : std::uint8_t { applied, raisedToSafetyFloor };

// Each case's raw value (its name) and its wire code in agent-helper frames.
inline constexpr EnumCaseTable<ControlApplicationKind, std::string_view, 2> controlApplicationKindCases{{
    {ControlApplicationKind::applied, "applied", 1},
    {ControlApplicationKind::raisedToSafetyFloor, "raisedToSafetyFloor", 2},
}};
static_assert(listsEveryCaseOnce(controlApplicationKindCases));
inline constexpr std::array<ControlApplicationKind, 2> allControlApplicationKinds =
    allCasesIn(controlApplicationKindCases);
std::string_view rawValue(ControlApplicationKind kind);
std::optional<ControlApplicationKind> controlApplicationKindFromRaw(std::string_view raw);

// The demand is the one the agent sent, also when the helper held a fan higher.
struct ControlApplicationReceipt {
    ControlSequence sequence;
    NormalizedDemand demand;
    ControlApplicationKind kind;
    friend bool operator==(const ControlApplicationReceipt&, const ControlApplicationReceipt&) = default;
};

// The cases are declared alphabetically, and the table below writes each wire code out, currently
// 1 to 8 in this order. A case inserted here needs its own table row, and the existing rows keep
// their codes.
enum class UpdateControlRejection : std::uint8_t {
    deadlineOverflow,
    firstSequenceMustBeOne,
    noActiveSession,
    operationInProgress,
    recoveryPersistenceUnavailable,
    sequenceCollision,
    staleSequence,
    wrongSession,
};

// Each case's raw value (its name) and its wire code in agent-helper frames.
inline constexpr EnumCaseTable<UpdateControlRejection, std::string_view, 8> updateControlRejectionCases{{
    {UpdateControlRejection::deadlineOverflow, "deadlineOverflow", 1},
    {UpdateControlRejection::firstSequenceMustBeOne, "firstSequenceMustBeOne", 2},
    {UpdateControlRejection::noActiveSession, "noActiveSession", 3},
    {UpdateControlRejection::operationInProgress, "operationInProgress", 4},
    {UpdateControlRejection::recoveryPersistenceUnavailable, "recoveryPersistenceUnavailable", 5},
    {UpdateControlRejection::sequenceCollision, "sequenceCollision", 6},
    {UpdateControlRejection::staleSequence, "staleSequence", 7},
    {UpdateControlRejection::wrongSession, "wrongSession", 8},
}};
static_assert(listsEveryCaseOnce(updateControlRejectionCases));
inline constexpr std::array<UpdateControlRejection, 8> allUpdateControlRejections =
    allCasesIn(updateControlRejectionCases);
std::string_view rawValue(UpdateControlRejection rejection);
std::optional<UpdateControlRejection> updateControlRejectionFromRaw(std::string_view raw);

// These cases are not alphabetical. The table numbers them 1 to 9 in declaration order, and each
// reason keeps its wire code only while its table row keeps that number.
enum class ControlApplyFailureReason : std::uint8_t {
    manualModeNotConfirmed,
    targetReadbackMismatch,
    tachometerResponseNotObserved,
    ioFailure,
    unknown,
    hardwareProfileMismatch,
    ownershipStateContradictory,
    ownershipLost,
    restorationNotConfirmed,
};

// Each case's raw value (its name) and its wire code in agent-helper frames.
inline constexpr EnumCaseTable<ControlApplyFailureReason, std::string_view, 9> controlApplyFailureReasonCases{
    {
        {ControlApplyFailureReason::manualModeNotConfirmed, "manualModeNotConfirmed", 1},
        {ControlApplyFailureReason::targetReadbackMismatch, "targetReadbackMismatch", 2},
        {ControlApplyFailureReason::tachometerResponseNotObserved, "tachometerResponseNotObserved", 3},
        {ControlApplyFailureReason::ioFailure, "ioFailure", 4},
        {ControlApplyFailureReason::unknown, "unknown", 5},
        {ControlApplyFailureReason::hardwareProfileMismatch, "hardwareProfileMismatch", 6},
        {ControlApplyFailureReason::ownershipStateContradictory, "ownershipStateContradictory", 7},
        {ControlApplyFailureReason::ownershipLost, "ownershipLost", 8},
        {ControlApplyFailureReason::restorationNotConfirmed, "restorationNotConfirmed", 9},
    }};
static_assert(listsEveryCaseOnce(controlApplyFailureReasonCases));
inline constexpr std::array<ControlApplyFailureReason, 9> allControlApplyFailureReasons =
    allCasesIn(controlApplyFailureReasonCases);
std::string_view rawValue(ControlApplyFailureReason reason);
std::optional<ControlApplyFailureReason> controlApplyFailureReasonFromRaw(std::string_view raw);

// The thrown form of a failure reason, as a fan-control adapter reports it.
class ControlApplyFailure : public std::exception {
public:
    // Explicit, so a bare reason never turns into an exception object by implicit conversion.
    explicit ControlApplyFailure(ControlApplyFailureReason reason) : reason_(reason) {}
    ControlApplyFailureReason reason() const { return reason_; }
    const char* what() const noexcept override { return rawValue(reason_).data(); }

private:
    ControlApplyFailureReason reason_;
};

// Holds exactly one of eight alternatives in value. Callers inspect it with std::visit,
// std::holds_alternative or std::get_if.
struct UpdateControlResult {
    // Applied and Raised have identical fields but stay separate types. The variant index alone
    // therefore tells a plain application from a raised one.
    struct Applied {
        ControlApplicationReceipt receipt;
        LeaseDuration renewedLease;
        friend bool operator==(const Applied&, const Applied&) = default;
    };
    struct Raised {
        ControlApplicationReceipt receipt;
        LeaseDuration renewedLease;
        friend bool operator==(const Raised&, const Raised&) = default;
    };
    // A repeat of the last accepted update: nothing written, lease not renewed.
    struct Duplicate {
        // Carries only the receipt, because no lease is renewed for a repeat.
        ControlApplicationReceipt receipt;
        friend bool operator==(const Duplicate&, const Duplicate&) = default;
    };
    // Expired, ExpiredDuringIO and Relinquished each carry only how the hand-back ended, with no
    // receipt and no lease.
    struct Expired {
        RestorationResult restoration;
        friend bool operator==(const Expired&, const Expired&) = default;
    };
    // Differs from Expired only by its type. Both hold the same RestorationResult.
    struct ExpiredDuringIO {
        RestorationResult restoration;
        friend bool operator==(const ExpiredDuringIO&, const ExpiredDuringIO&) = default;
    };
    struct Relinquished {
        RestorationResult restoration;
        friend bool operator==(const Relinquished&, const Relinquished&) = default;
    };
    // The only alternative that carries neither a receipt nor a restoration outcome.
    struct Rejected {
        UpdateControlRejection reason;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    // Pairs why applying failed with how the hand-back ended. The two vary independently:
    // ioFailure can come with a verified restoration or with a hardware fault.
    struct ApplicationFailed {
        ControlApplyFailureReason reason;
        RestorationResult restoration;
        friend bool operator==(const ApplicationFailed&, const ApplicationFailed&) = default;
    };
    using Value = std::variant<Applied, Raised, Duplicate, Expired, ExpiredDuringIO, Relinquished, Rejected,
                               ApplicationFailed>;

    // Each factory wraps one alternative in Value by brace initialisation. The receipt's kind is
    // stored exactly as passed and is not checked against the alternative chosen.
    static UpdateControlResult applied(const ControlApplicationReceipt& receipt, LeaseDuration renewedLease) {
        return {Applied{receipt, renewedLease}};
    }
    static UpdateControlResult raised(const ControlApplicationReceipt& receipt, LeaseDuration renewedLease) {
        return {Raised{receipt, renewedLease}};
    }
    static UpdateControlResult duplicate(const ControlApplicationReceipt& receipt) {
        return {Duplicate{receipt}};
    }
    static UpdateControlResult expired(const RestorationResult& restoration) {
        return {Expired{restoration}};
    }
    static UpdateControlResult expiredDuringIO(const RestorationResult& restoration) {
        return {ExpiredDuringIO{restoration}};
    }
    static UpdateControlResult relinquished(const RestorationResult& restoration) {
        return {Relinquished{restoration}};
    }
    static UpdateControlResult rejected(UpdateControlRejection reason) { return {Rejected{reason}}; }
    static UpdateControlResult applicationFailed(ControlApplyFailureReason reason,
                                                 const RestorationResult& restoration) {
        return {ApplicationFailed{reason, restoration}};
    }

    Value value;
    // Results are equal only when they hold the same alternative with equal fields.
    friend bool operator==(const UpdateControlResult&, const UpdateControlResult&) = default;
};

} // namespace orvella
