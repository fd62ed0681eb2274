// Test doubles of the dashboard model's seams: a provider whose calls wait until the test answers them,
// a continuous clock moved by hand, and small snapshots.
#pragma once

#include "DashboardSnapshotSamples.hpp"

#include <AppFeatures/Dashboard/ContinuousSleeping.hpp>
#include <AppFeatures/Dashboard/DashboardProviding.hpp>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orvella::dashboard_testing {

// Records every call and holds its completion until the test answers it, in any order.
class FakeDashboardProvider final : public DashboardProviding {
public:
    // One recorded fetch: the history limit the model asked for and its completion, held until
    // answerFetch or failFetch runs it.
    struct Fetch {
        std::int64_t historyLimit;
        FetchCompletion completion;
    };
    // One recorded intent with the identifier and expected revision it was sent with, so tests can
    // build matching or mismatching results.
    struct Intent {
        UUID intentID;
        std::uint64_t expectedRevision;
        CoolingIntent intent;
        IntentCompletion completion;
    };

    // Only records the call; nothing is answered until the test calls the matching answer or fail
    // method.
    void fetchDashboard(std::int64_t historyLimit, FetchCompletion completion) override {
        fetches.push_back(Fetch{historyLimit, std::move(completion)});
    }
    void deleteHistory(DeleteCompletion completion) override { deletions.push_back(std::move(completion)); }
    void submitCoolingIntent(UUID intentID, std::uint64_t expectedRevision, CoolingIntent intent,
                             IntentCompletion completion) override {
        intents.push_back(Intent{intentID, expectedRevision, std::move(intent), std::move(completion)});
    }

    // Each answer runs the held completion once; it may make further calls.
    void answerFetch(std::size_t index, DashboardSnapshot snapshot) {
        // The index counts calls in the order they were made; at() throws on an index that was
        // never recorded.
        complete(fetches.at(index).completion, std::move(snapshot));
    }
    void failFetch(std::size_t index, const std::string& message) {
        complete(fetches.at(index).completion, failure<DashboardSnapshot>(message));
    }
    void answerDeletion(std::size_t index) { complete(deletions.at(index), std::monostate{}); }
    void failDeletion(std::size_t index, const std::string& message) {
        complete(deletions.at(index), failure<std::monostate>(message));
    }
    void answerIntent(std::size_t index, CoolingIntentResult result) {
        complete(intents.at(index).completion, std::move(result));
    }
    void failIntent(std::size_t index, const std::string& message) {
        complete(intents.at(index).completion, failure<CoolingIntentResult>(message));
    }

    std::vector<Fetch> fetches;
    std::vector<DeleteCompletion> deletions;
    std::vector<Intent> intents;

private:
    // Builds the failure alternative of the result, holding a runtime_error that carries the
    // message.
    template <typename Value> static ProviderResult<Value> failure(const std::string& message) {
        return ProviderResult<Value>(std::in_place_type<std::exception_ptr>,
                                     std::make_exception_ptr(std::runtime_error(message)));
    }
    // A completion may run only once: an emptied slot reports a test failure instead of calling.
    // std::exchange empties the slot and hands the callable out by value before it runs, so the
    // slot is already marked answered, and a completion that records new calls, reallocating the
    // vector, does not disturb the callable that is running.
    template <typename Completion, typename Result> static void complete(Completion& held, Result result) {
        if (!held) {
            ADD_FAILURE() << "answered twice";
            return;
        }
        std::exchange(held, nullptr)(std::move(result));
    }
};

// A continuous clock moved by hand; its sleeps end when it passes their deadlines.
class ManualSleepClock {
public:
    // Wakes every sleep whose deadline is reached, earliest first, with the clock at that deadline.
    void advance(Duration by) {
        // Sleeps are woken one at a time so that a woken function can start a new sleep; if that
        // one is also due by the target, the same advance wakes it. Example: from 0, advance(5 s)
        // wakes a sleep at 5 s; a 5 s sleep it starts is due at 10 s, past the target, and waits.
        const Duration target = now_ + by;
        for (;;) {
            auto due =
                std::min_element(pending_.begin(), pending_.end(),
                                 [](const Pending& a, const Pending& b) { return a.deadline < b.deadline; });
            // min_element returns the first of equal deadlines, and pending_ keeps start order, so
            // sleeps due at the same instant wake in the order they were started.
            if (due == pending_.end() || due->deadline > target) {
                break;
            }
            // The clock stands at the deadline while the function runs, so sleeps it starts count
            // from there.
            now_ = due->deadline;
            // Moved out before erasing, since erasing destroys the entry, and erased before
            // calling, so the function may add or cancel sleeps in pending_.
            auto woken = std::move(due->woken);
            pending_.erase(due);
            woken();
        }
        // Whatever was woken, the clock ends exactly at the target.
        now_ = target;
    }
    std::size_t pendingSleeps() const { return pending_.size(); }

private:
    friend class ManualSleeper;
    struct Pending {
        std::uint64_t id;
        Duration deadline;
        std::function<void()> woken;
    };
    Duration now_;
    // Identifiers are never reused on a clock, so a handle only ever removes its own sleep.
    std::uint64_t nextID_ = 0;
    std::vector<Pending> pending_;
};

class ManualSleeper final : public ContinuousSleeping {
public:
    explicit ManualSleeper(std::shared_ptr<ManualSleepClock> clock) : clock_(std::move(clock)) {}

    // The deadline counts from the clock's present; a zero duration is already due and wakes on
    // the next advance, even an advance by Duration::zero().
    std::unique_ptr<Sleep> sleep(Duration duration, std::function<void()> woken) override {
        const std::uint64_t id = clock_->nextID_++;
        clock_->pending_.push_back({id, clock_->now_ + duration, std::move(woken)});
        return std::make_unique<Handle>(clock_, id);
    }

private:
    // Destroying the handle cancels its sleep if it has not woken; one already woken is no longer
    // listed, and a handle outliving its clock finds nothing through the weak pointer.
    class Handle final : public Sleep {
    public:
        Handle(std::weak_ptr<ManualSleepClock> clock, std::uint64_t id) : clock_(std::move(clock)), id_(id) {}
        ~Handle() override {
            if (const auto clock = clock_.lock()) {
                std::erase_if(clock->pending_, [this](const auto& pending) { return pending.id == id_; });
            }
        }

    private:
        std::weak_ptr<ManualSleepClock> clock_;
        std::uint64_t id_;
    };

    std::shared_ptr<ManualSleepClock> clock_;
};

// Every other field is fixed, so states built here differ in their preference revision alone.
inline CoolingControlState controlStateAt(std::uint64_t preferenceRevision) {
    return CoolingControlState{CoolingControlState::Fields{
        .preferenceRevision = preferenceRevision,
        .requestedProfile = CoolingProfile::balanced,
        .effectiveProfile = CoolingProfile::balanced,
        .phase = CoolingControlPhase::active,
        .helperStatus = HelperProvisioningStatus::authenticated,
    }};
}

// A snapshot of the given revision whose histories hold the given passes (the newest is its host sample),
// with a control state at `preferenceRevision` when one is given.
inline DashboardSnapshot snapshotOf(std::uint64_t revision, const std::vector<std::uint64_t>& passes,
                                    std::optional<std::uint64_t> preferenceRevision = std::nullopt,
                                    std::uint64_t generatedAt = 0) {
    // Built once; only its capability is used.
    static const DashboardSnapshot base = snapshot_samples::fullSnapshot(0, 1);
    std::vector<HostSample> history;
    std::vector<CoolingHistorySample> coolingHistory;
    for (const auto pass : passes) {
        history.push_back(snapshot_samples::hostSample(pass));
        coolingHistory.push_back(snapshot_samples::coolingSample(pass));
    }
    // The host sample comes from the newest pass, or from the revision when no passes are given.
    const std::uint64_t current = passes.empty() ? revision : passes.back();
    // A generatedAt of 0 means revision times 1000: snapshotOf(10, ...) is generated at 10000, so
    // two calls with the same revision and no explicit instant agree on it.
    return DashboardSnapshot{DashboardSnapshot::Fields{
        .revision = revision,
        .capability = base.capability(),
        .host = snapshot_samples::hostSample(current),
        .controlState =
            preferenceRevision ? std::optional(controlStateAt(*preferenceRevision)) : std::nullopt,
        .history = std::move(history),
        .coolingHistory = std::move(coolingHistory),
        .generatedAt = MonotonicInstant{generatedAt == 0 ? revision * 1000 : generatedAt},
    }};
}

// Consecutive passes starting at first: passRange(597, 3) is {597, 598, 599}.
inline std::vector<std::uint64_t> passRange(std::uint64_t first, std::uint64_t count) {
    std::vector<std::uint64_t> passes;
    for (std::uint64_t i = 0; i < count; ++i) {
        passes.push_back(first + i);
    }
    return passes;
}

} // namespace orvella::dashboard_testing
