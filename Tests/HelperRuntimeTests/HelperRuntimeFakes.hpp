// Small fakes of the helper's ports: an adapter with scripted restorations, a journal whose marks can
// fail, and a logger that keeps what it was told.
#pragma once

#include <HelperSafetyCore/FanControlHardwareAdapter.hpp>
#include <HelperSafetyCore/RecoveryJournal.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvella::test {

// Counts every apply and every restore; the counters are atomic because the termination test calls
// from two threads.
class FakeFanAdapter final : public FanControlHardwareAdapter {
public:
    explicit FakeFanAdapter(
        AppleOwnershipRestoreStatus restoreStatus = AppleOwnershipRestoreStatus::verifiedAppleOwned)
        : restoreStatus(restoreStatus) {}

    HardwareControlApplyResult apply(NormalizedDemand) override {
        // Every demand is accepted and only counted; its value is ignored.
        ++applies;
        return HardwareControlApplyResult::applied;
    }
    AppleOwnershipRestoreStatus restoreAppleOwnership() override {
        // Counted before the throw, so a failed restore still shows up in restores.
        ++restores;
        if (restoreThrows) {
            throw std::runtime_error("controller gone");
        }
        return restoreStatus;
    }

    // Status returned by each restore that does not throw; it is public so a test can change it.
    AppleOwnershipRestoreStatus restoreStatus;
    bool restoreThrows = false;
    std::atomic<int> applies = 0;
    std::atomic<int> restores = 0;
};

// Keeps one journal state behind a mutex, and a failing mark throws before changing it, so the
// last saved state stays.
class FakeJournal final : public RecoveryJournal {
public:
    explicit FakeJournal(RecoveryJournalState state = RecoveryJournalState::appleOwnershipVerified())
        : state_(state) {}

    RecoveryJournalState loadState() override {
        std::lock_guard lock{lock_};
        return state_;
    }
    void markOverrideMayBeActive(const SessionID& sessionID) override {
        std::lock_guard lock{lock_};
        // Counted before the failure check, so a refused mark still counts.
        ++overrideMarks;
        if (failOverrideMark) {
            throw std::runtime_error("override mark failed");
        }
        state_ = RecoveryJournalState::overrideMayBeActive(sessionID);
    }
    // Has no counter; only its effect on loadState can be seen.
    void markAppleOwnershipVerified() override {
        std::lock_guard lock{lock_};
        if (failAppleMark) {
            throw std::runtime_error("apple mark failed");
        }
        state_ = RecoveryJournalState::appleOwnershipVerified();
    }

    bool failOverrideMark = false;
    bool failAppleMark = false;
    int overrideMarks = 0;

private:
    std::mutex lock_;
    RecoveryJournalState state_;
};

// Compared field by field, so one check covers the level, the event name and the metadata
// together.
struct LoggedEvent {
    ThermalLogLevel level;
    std::string event;
    EventMetadata metadata;
    friend bool operator==(const LoggedEvent&, const LoggedEvent&) = default;
};

class RecordingLogger final : public EventLogging {
public:
    using EventLogging::record;
    // Copies the event name into its own string, since the view may not outlive the call.
    void record(ThermalLogLevel level, std::string_view event,
                const EventMetadata& metadata) noexcept override {
        std::lock_guard lock{lock_};
        events_.push_back({level, std::string{event}, metadata});
    }
    // Returns a copy under the lock, so a test can read while other threads still log.
    std::vector<LoggedEvent> events() const {
        std::lock_guard lock{lock_};
        return events_;
    }

private:
    mutable std::mutex lock_;
    std::vector<LoggedEvent> events_;
};

} // namespace orvella::test
