// Why the bounded upward test failed, and what it answered.
#pragma once

#include <SMCWriteCandidate/Mac165CandidateRejection.hpp>
#include <SMCWriteCandidate/Mac165CandidateSequence.hpp>
#include <SMCWriteCandidate/Mac165FanChannel.hpp>
#include <SMCWriteCandidate/Mac165PhysicalRestoration.hpp>
#include <cstdint>
#include <exception>
#include <optional>
#include <variant>

namespace orvella {

// Thrown inside the transaction and then carried as a value inside Failed. Equality compares only
// the kind and the channel, and what() gives the same text for every kind, so callers must tell
// failures apart by kind().
class Mac165PhysicalCandidateFailure : public std::exception {
public:
    // Preflight raises upwardOnlyPreconditionFailed, hardwareProfileMismatch and
    // appleOwnershipPreconditionFailed. Acquisition raises manualModeNotConfirmed,
    // targetReadbackMismatch, tachometerResponseNotObserved and ioFailure.
    enum class Kind : std::uint8_t {
        upwardOnlyPreconditionFailed,
        manualModeNotConfirmed,
        targetReadbackMismatch,
        tachometerResponseNotObserved,
        hardwareProfileMismatch,
        appleOwnershipPreconditionFailed,
        ioFailure,
        restorePostconditionNotObserved,
    };

    // A channel is given only where one fan is to blame: the upward-only check, mode confirmation,
    // target readback and tachometer rise. Profile, ownership and I/O failures leave it empty.
    explicit Mac165PhysicalCandidateFailure(Kind kind, std::optional<Mac165FanChannel> channel = std::nullopt)
        : kind_(kind), channel_(channel) {}
    Kind kind() const { return kind_; }
    std::optional<Mac165FanChannel> channel() const { return channel_; }
    const char* what() const noexcept override { return "bounded fan test failed"; }
    friend bool operator==(const Mac165PhysicalCandidateFailure& a, const Mac165PhysicalCandidateFailure& b) {
        return a.kind_ == b.kind_ && a.channel_ == b.channel_;
    }

private:
    Kind kind_;
    std::optional<Mac165FanChannel> channel_;
};

struct Mac165PhysicalCandidateResult {
    struct Rejected {
        Mac165CandidateRejection reason;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    // restoration is notRequired when the preflight stopped before any write. Otherwise it holds
    // what restore() reported after the acquisition failed.
    struct Failed {
        Mac165PhysicalCandidateFailure failure;
        Mac165CandidateRestorationStatus restoration;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct ControlAppliedAndVerified {
        friend bool operator==(const ControlAppliedAndVerified&, const ControlAppliedAndVerified&) = default;
    };
    struct RestoreCandidatePostconditionObserved {
        friend bool operator==(const RestoreCandidatePostconditionObserved&,
                               const RestoreCandidatePostconditionObserved&) = default;
    };
    struct NoOperationRequired {
        Mac165CandidateNoOperationReason reason;
        friend bool operator==(const NoOperationRequired&, const NoOperationRequired&) = default;
    };

    // Exactly one outcome per call; the defaulted equality compares the active alternative and its
    // fields.
    std::variant<Rejected, Failed, ControlAppliedAndVerified, RestoreCandidatePostconditionObserved,
                 NoOperationRequired>
        value;
    friend bool operator==(const Mac165PhysicalCandidateResult&,
                           const Mac165PhysicalCandidateResult&) = default;
};

} // namespace orvella
