// Plans of steps that describe how the fans would be taken or given back, for a port that carries them
// out elsewhere; nothing here touches the controller.
#pragma once

#include <SMCWriteCandidate/Mac165CandidateRejection.hpp>
#include <SMCWriteCandidate/Mac165CandidateTarget.hpp>
#include <SMCWriteCandidate/Mac165FanChannel.hpp>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace orvella {

// Tells whether the plan's steps take the fans or give them back.
enum class Mac165CandidateSequenceKind : std::uint8_t { acquireHypothesis, restoreHypothesis };

// Travels with the plan to the port; nothing here acts on it.
enum class Mac165CandidateFailurePolicy : std::uint8_t { restoreHypothesis, stopAndReport };

struct Mac165CandidateStep {
    enum class Kind : std::uint8_t {
        requireUpwardOnlyTarget,
        acquireManualModeWithDirectThenForceTestFallback,
        setTarget,
        verifyTargetAndTach,
        setAutomaticMode,
        clearTarget,
        requireAppleManagedPrecondition,
        disableForceTest,
        verifyForceTestDisabled,
        verifyNoManualModes,
        verifyAppleTargetControlObserved,
    };

    // Channel and target stay empty unless given, so a step that concerns no single fan is built
    // from its kind alone.
    static Mac165CandidateStep of(Kind kind, std::optional<Mac165FanChannel> channel = std::nullopt,
                                  std::optional<Mac165CandidateTarget> target = std::nullopt) {
        return {kind, channel, target};
    }

    // A default step is requireAppleManagedPrecondition with no channel and no target.
    Kind kind = Kind::requireAppleManagedPrecondition;
    std::optional<Mac165FanChannel> channel;
    std::optional<Mac165CandidateTarget> target;
    // Kind, channel and target are all compared, so two plans are equal only when their steps
    // match one by one, in the same order.
    friend bool operator==(const Mac165CandidateStep&, const Mac165CandidateStep&) = default;
};

// A default plan is an acquisition with no steps and the stopAndReport policy.
struct Mac165CandidateSequence {
    Mac165CandidateSequenceKind kind = Mac165CandidateSequenceKind::acquireHypothesis;
    std::vector<Mac165CandidateStep> steps;
    Mac165CandidateFailurePolicy failurePolicy = Mac165CandidateFailurePolicy::stopAndReport;
    friend bool operator==(const Mac165CandidateSequence&, const Mac165CandidateSequence&) = default;
};

// The helper has no conformer.
class Mac165CandidateIOPort {
public:
    // Virtual, so a port deleted through this base also destroys its derived part.
    virtual ~Mac165CandidateIOPort() = default;
    // May throw.
    virtual void submit(const Mac165CandidateSequence& sequence) = 0;
};

// The one reason a request needs no plan.
enum class Mac165CandidateNoOperationReason : std::uint8_t { alreadyAppleManaged };

// Exactly one of the four outcomes; a default-constructed result holds Submitted with a default
// plan, because the variant starts on its first alternative.
struct Mac165CandidateSubmissionResult {
    struct Submitted {
        Mac165CandidateSequence sequence;
        friend bool operator==(const Submitted&, const Submitted&) = default;
    };
    struct Rejected {
        Mac165CandidateRejection reason;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    struct NoOperationRequired {
        Mac165CandidateNoOperationReason reason;
        friend bool operator==(const NoOperationRequired&, const NoOperationRequired&) = default;
    };
    // Carries no detail of what the port threw.
    struct PortFailure {
        friend bool operator==(const PortFailure&, const PortFailure&) = default;
    };

    // The order of the alternatives fixes each outcome's index within the variant.
    std::variant<Submitted, Rejected, NoOperationRequired, PortFailure> value;
    friend bool operator==(const Mac165CandidateSubmissionResult&,
                           const Mac165CandidateSubmissionResult&) = default;
};

} // namespace orvella
