// Scripted stand-ins for the safety engine's ports and the logger, recording every call.
#pragma once

#include <FanControlContracts/ControlUpdate.hpp>
#include <HelperSafetyCore/FanControlHardwareAdapter.hpp>
#include <HelperSafetyCore/RecoveryJournal.hpp>
#include <HelperSafetyCore/SessionIDGenerating.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace orvella::test {

// A failure that is not one of the contract's classified reasons.
struct UnclassifiedAdapterError : std::runtime_error {
    // Carries a fixed message; the engine's handling is told apart only by the exception type.
    UnclassifiedAdapterError() : std::runtime_error("unclassified") {}
};

// Answers from scripts; an empty script applies and verifies. Safe to call from several threads.
class ScriptedFanControlAdapter final : public FanControlHardwareAdapter {
public:
    // What one apply does: a result, a classified failure, or an unclassified exception.
    using ApplyStep =
        std::variant<HardwareControlApplyResult, ControlApplyFailureReason, UnclassifiedAdapterError>;
    using RestoreStep = std::variant<AppleOwnershipRestoreStatus, UnclassifiedAdapterError>;

    // Records the demand before it takes the step, so failing and relinquishing writes also appear
    // in appliedDemands.
    HardwareControlApplyResult apply(NormalizedDemand demand) override {
        std::function<void()> hook;
        // With no queued step the write succeeds as applied.
        ApplyStep step = HardwareControlApplyResult::applied;
        {
            const std::lock_guard guard(lock_);
            appliedDemands_.push_back(demand);
            hook = duringApply;
            if (!applySteps_.empty()) {
                step = applySteps_.front();
                applySteps_.pop_front();
            }
        }
        // Runs outside the fake's own lock: hooks re-enter the state machine or wait for a test.
        if (hook) {
            hook();
        }
        // A classified reason is thrown as the contract's ControlApplyFailure; an unclassified
        // step throws a different type, which the engine reports as unknown.
        if (const auto* reason = std::get_if<ControlApplyFailureReason>(&step)) {
            throw ControlApplyFailure{*reason};
        }
        if (std::holds_alternative<UnclassifiedAdapterError>(step)) {
            throw UnclassifiedAdapterError{};
        }
        return std::get<HardwareControlApplyResult>(step);
    }

    // Counts every call, including those that fail verification or throw, so the rules see one
    // restore per attempt.
    AppleOwnershipRestoreStatus restoreAppleOwnership() override {
        std::function<void()> hook;
        RestoreStep step = AppleOwnershipRestoreStatus::verifiedAppleOwned;
        {
            const std::lock_guard guard(lock_);
            ++restoreCount_;
            hook = duringRestore;
            if (!restoreSteps_.empty()) {
                step = restoreSteps_.front();
                restoreSteps_.pop_front();
            }
        }
        if (hook) {
            hook();
        }
        if (std::holds_alternative<UnclassifiedAdapterError>(step)) {
            throw UnclassifiedAdapterError{};
        }
        return std::get<AppleOwnershipRestoreStatus>(step);
    }

    // Steps are queued first in, first out and each is used by one apply.
    void scriptApply(ApplyStep step) {
        const std::lock_guard guard(lock_);
        applySteps_.push_back(step);
    }
    void scriptRestore(RestoreStep step) {
        const std::lock_guard guard(lock_);
        restoreSteps_.push_back(step);
    }
    std::vector<NormalizedDemand> appliedDemands() const {
        const std::lock_guard guard(lock_);
        return appliedDemands_;
    }
    int restoreCount() const {
        const std::lock_guard guard(lock_);
        return restoreCount_;
    }

    // Set before the engine runs; called inside apply or restore, on the calling thread.
    std::function<void()> duringApply;
    // Counterpart of duringApply for restoreAppleOwnership, copied under the lock and run outside
    // it.
    std::function<void()> duringRestore;

private:
    mutable std::mutex lock_;
    std::deque<ApplyStep> applySteps_;
    std::deque<RestoreStep> restoreSteps_;
    std::vector<NormalizedDemand> appliedDemands_;
    int restoreCount_ = 0;
};

// Keeps the state in memory; each operation can be made to fail.
class InMemoryRecoveryJournal final : public RecoveryJournal {
public:
    // Starts with apple ownership verified unless a test supplies another state.
    explicit InMemoryRecoveryJournal(
        RecoveryJournalState state = RecoveryJournalState::appleOwnershipVerified())
        : state_(state) {}

    RecoveryJournalState loadState() override {
        const std::lock_guard guard(lock_);
        // Throws instead of returning, which the engine treats as a journal it cannot trust.
        if (failLoad) {
            throw std::runtime_error("unreadable journal");
        }
        return state_;
    }
    // The mark is logged before the failure check, and a failed mark leaves the stored state
    // unchanged.
    void markOverrideMayBeActive(const SessionID& sessionID) override {
        const std::lock_guard guard(lock_);
        marks_.push_back("override");
        if (failOverrideMark) {
            throw std::runtime_error("override mark failed");
        }
        state_ = RecoveryJournalState::overrideMayBeActive(sessionID);
    }
    void markAppleOwnershipVerified() override {
        const std::lock_guard guard(lock_);
        marks_.push_back("apple");
        if (failAppleMark) {
            throw std::runtime_error("apple mark failed");
        }
        state_ = RecoveryJournalState::appleOwnershipVerified();
    }

    void setState(const RecoveryJournalState& state) {
        const std::lock_guard guard(lock_);
        state_ = state;
    }
    RecoveryJournalState state() const {
        const std::lock_guard guard(lock_);
        return state_;
    }
    // "override" or "apple" per attempted mark, in order, failed ones included.
    std::vector<std::string> marks() const {
        const std::lock_guard guard(lock_);
        return marks_;
    }

    // Stay set until a test clears them, so every later call of that kind fails.
    bool failLoad = false;
    bool failOverrideMark = false;
    bool failAppleMark = false;

private:
    mutable std::mutex lock_;
    RecoveryJournalState state_;
    std::vector<std::string> marks_;
};

// Session identifiers 00000000-0000-0000-0000-000000000001, ...02, ... in turn.
class SequentialSessionIDGenerator final : public SessionIDGenerating {
public:
    // Puts the running count in the last byte, so the n-th call equals number(n).
    SessionID makeSessionID() override {
        UUID::Bytes bytes{};
        bytes[15] = ++issued_;
        return SessionID{UUID{bytes}};
    }
    // Builds the identifier the n-th makeSessionID call returns, for use in expectations.
    static SessionID number(std::uint8_t n) {
        UUID::Bytes bytes{};
        bytes[15] = n;
        return SessionID{UUID{bytes}};
    }

private:
    std::uint8_t issued_ = 0;
};

// A copy of one record call; the defaulted equality lets tests compare whole event lists.
struct RecordedEvent {
    ThermalLogLevel level;
    std::string event;
    EventMetadata metadata;
    friend bool operator==(const RecordedEvent&, const RecordedEvent&) = default;
};

class RecordingEventLogger final : public EventLogging {
public:
    using EventLogging::record;
    // Copies the string_view into a string, because the view need not outlive the call.
    void record(ThermalLogLevel level, std::string_view event,
                const EventMetadata& metadata) noexcept override {
        const std::lock_guard guard(lock_);
        events_.push_back({level, std::string{event}, metadata});
    }
    std::vector<RecordedEvent> events() const {
        const std::lock_guard guard(lock_);
        return events_;
    }
    // Returns the events and empties the log, so later checks see only events logged afterwards.
    std::vector<RecordedEvent> take() {
        const std::lock_guard guard(lock_);
        return std::exchange(events_, {});
    }

private:
    mutable std::mutex lock_;
    std::vector<RecordedEvent> events_;
};

} // namespace orvella::test
