// The continuous control session as the hardware adapter sees it, with its result values.
#pragma once

#include <FanControlContracts/NormalizedDemand.hpp>
#include <SMCWriteCandidate/Mac165CandidateRejection.hpp>
#include <SMCWriteCandidate/Mac165CandidateRuntimeContext.hpp>
#include <SMCWriteCandidate/Mac165ContinuousControlFailure.hpp>
#include <SMCWriteCandidate/Mac165PhysicalRestoration.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace orvella {

// Returned by state(). Nothing in this interface ties a change of state to a particular call, so
// each implementation decides which calls move the session between these values.
enum class Mac165ContinuousSessionState : std::uint8_t { idle, appControlled, restorationRequired };

// A refusal: nothing was read from or written to the controller.
struct Mac165ContinuousControlRejection {
    enum class Kind : std::uint8_t {
        invalidContext,
        appleOwnershipNotObserved,
        sessionAlreadyActive,
        sessionNotActive,
    };
    // This is the only factory that attaches a validator reason. Every other kind goes through
    // of() and carries none, so reason is set exactly when kind is invalidContext, as long as
    // callers build that kind through this function.
    static Mac165ContinuousControlRejection invalidContext(Mac165CandidateRejection reason) {
        return {Kind::invalidContext, reason};
    }
    static Mac165ContinuousControlRejection of(Kind kind) { return {kind, std::nullopt}; }

    // Defaults to sessionNotActive, so a default-constructed rejection reads as a refusal for
    // having no active session.
    Kind kind = Kind::sessionNotActive;
    // The validator's reason, for invalidContext.
    std::optional<Mac165CandidateRejection> reason;
    // Compares kind and reason together, so two invalidContext rejections with different validator
    // reasons are unequal.
    friend bool operator==(const Mac165ContinuousControlRejection&,
                           const Mac165ContinuousControlRejection&) = default;
};

// The outcome of acquire and update, built through the four factories below. Callers tell the
// cases apart by inspecting value with std::visit or std::holds_alternative.
struct Mac165ContinuousDemandResult {
    struct Rejected {
        Mac165ContinuousControlRejection rejection;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    // What went wrong, and whether the system was seen back in control afterwards.
    struct Failed {
        Mac165ContinuousControlFailure failure;
        Mac165CandidateRestorationStatus restoration;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Applied {
        friend bool operator==(const Applied&, const Applied&) = default;
    };
    // Applied, with at least one fan's target above what the demand maps to.
    struct RaisedToSafetyFloor {
        friend bool operator==(const RaisedToSafetyFloor&, const RaisedToSafetyFloor&) = default;
    };
    using Value = std::variant<Rejected, Failed, Applied, RaisedToSafetyFloor>;

    static Mac165ContinuousDemandResult rejected(Mac165ContinuousControlRejection rejection) {
        return {Rejected{rejection}};
    }
    // Failed keeps the restoration status beside the failure. The restore result's Failed, by
    // contrast, carries only the failure.
    static Mac165ContinuousDemandResult failed(Mac165ContinuousControlFailure failure,
                                               Mac165CandidateRestorationStatus restoration) {
        return {Failed{failure, restoration}};
    }
    static Mac165ContinuousDemandResult applied() { return {Applied{}}; }
    static Mac165ContinuousDemandResult raisedToSafetyFloor() { return {RaisedToSafetyFloor{}}; }

    // A default-constructed result holds the variant's first alternative: Rejected, with a
    // sessionNotActive rejection, because that is the rejection's default kind.
    Value value;
    friend bool operator==(const Mac165ContinuousDemandResult&,
                           const Mac165ContinuousDemandResult&) = default;
};

// The outcome of restore. Its default value is also Rejected with sessionNotActive, for the same
// reason as the demand result's.
struct Mac165ContinuousRestoreResult {
    struct Rejected {
        Mac165ContinuousControlRejection rejection;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    struct Failed {
        Mac165ContinuousControlFailure failure;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Restored {
        friend bool operator==(const Restored&, const Restored&) = default;
    };
    struct AlreadyAppleOwned {
        friend bool operator==(const AlreadyAppleOwned&, const AlreadyAppleOwned&) = default;
    };
    using Value = std::variant<Rejected, Failed, Restored, AlreadyAppleOwned>;

    static Mac165ContinuousRestoreResult rejected(Mac165ContinuousControlRejection rejection) {
        return {Rejected{rejection}};
    }
    static Mac165ContinuousRestoreResult failed(Mac165ContinuousControlFailure failure) {
        return {Failed{failure}};
    }
    static Mac165ContinuousRestoreResult restored() { return {Restored{}}; }
    static Mac165ContinuousRestoreResult alreadyAppleOwned() { return {AlreadyAppleOwned{}}; }

    Value value;
    friend bool operator==(const Mac165ContinuousRestoreResult&,
                           const Mac165ContinuousRestoreResult&) = default;
};

// The ownership reported inside a Ready probe result.
enum class Mac165ContinuousReadinessOwnership : std::uint8_t { appleOwned, recoveryRequired };

// The outcome of probeReadiness. Ownership exists only in the Ready case, and a
// default-constructed result is Ready with appleOwned, because std::variant value-initialises its
// first alternative.
struct Mac165ContinuousReadinessResult {
    struct Ready {
        Mac165ContinuousReadinessOwnership ownership;
        friend bool operator==(const Ready&, const Ready&) = default;
    };
    struct Rejected {
        Mac165ContinuousControlRejection rejection;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    struct Failed {
        Mac165ContinuousControlFailure failure;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using Value = std::variant<Ready, Rejected, Failed>;

    static Mac165ContinuousReadinessResult ready(Mac165ContinuousReadinessOwnership ownership) {
        return {Ready{ownership}};
    }
    static Mac165ContinuousReadinessResult rejected(Mac165ContinuousControlRejection rejection) {
        return {Rejected{rejection}};
    }
    static Mac165ContinuousReadinessResult failed(Mac165ContinuousControlFailure failure) {
        return {Failed{failure}};
    }

    Value value;
    friend bool operator==(const Mac165ContinuousReadinessResult&,
                           const Mac165ContinuousReadinessResult&) = default;
};

// Readable forms for logs and test messages.
std::string describe(const Mac165ContinuousControlFailure& failure);
std::string describe(const Mac165ContinuousDemandResult& result);
std::string describe(const Mac165ContinuousRestoreResult& result);
std::string describe(const Mac165ContinuousReadinessResult& result);

// All five are synchronous, never throw, and may block the calling thread for the hardware's waits.
class Mac165ContinuousSessionControlling {
public:
    // Virtual destructor, so an implementation can be owned and deleted through this interface.
    virtual ~Mac165ContinuousSessionControlling() = default;

    virtual Mac165ContinuousSessionState state() = 0;
    // Reads the controller once and writes nothing.
    virtual Mac165ContinuousReadinessResult probeReadiness(const Mac165CandidateRuntimeContext& context) = 0;
    // Only acquire, probeReadiness and restore take a context. update works on the session acquire
    // opened, and the rejection kinds sessionAlreadyActive and sessionNotActive exist for calls
    // made in the wrong order.
    virtual Mac165ContinuousDemandResult acquire(NormalizedDemand demand,
                                                 const Mac165CandidateRuntimeContext& context) = 0;
    virtual Mac165ContinuousDemandResult update(NormalizedDemand demand) = 0;
    // Accepted in every state.
    virtual Mac165ContinuousRestoreResult restore(const Mac165CandidateRuntimeContext& context) = 0;
};

} // namespace orvella
