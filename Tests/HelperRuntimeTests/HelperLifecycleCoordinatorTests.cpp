// Start-up recovery, the once-only termination restore, and nothing taking the fans after it began.
#include "HelperRuntimeFakes.hpp"

#include <HelperRuntime/HelperLifecycleCoordinator.hpp>
#include <HelperRuntime/TerminationGuardedControlHandler.hpp>
#include <HelperSafetyCore/HelperSafetyControlHandler.hpp>
#include <HelperSafetyCore/UUIDSessionIDGenerator.hpp>
#include <gtest/gtest.h>
#include <thread>

namespace orvella::test {
namespace {

// Random session, so nothing depends on a particular ID; each row starting from this state expects
// one restore.
const RecoveryJournalState overrideLeftBehind =
    RecoveryJournalState::overrideMayBeActive(SessionID{UUID::random()});

// Owns the fakes and the clock and shares them with the state machine, so a test can script the
// adapter and journal and then read their counters.
struct Harness {
    explicit Harness(RecoveryJournalState state,
                     AppleOwnershipRestoreStatus restore = AppleOwnershipRestoreStatus::verifiedAppleOwned)
        : adapter(std::make_shared<FakeFanAdapter>(restore)), journal(std::make_shared<FakeJournal>(state)) {}

    // Built on first use, so a test can set the fakes up first.
    HelperLifecycleCoordinator& lifecycle() {
        // machine is also set here, so harness.machine stays null until the first call to
        // lifecycle().
        if (!lifecycle_) {
            machine = std::make_shared<HelperSafetyStateMachine>(clock, adapter, journal,
                                                                 std::make_shared<UUIDSessionIDGenerator>(),
                                                                 ControlLeasePolicy::helper());
            lifecycle_ = std::make_shared<HelperLifecycleCoordinator>(machine);
        }
        return *lifecycle_;
    }

    // Starts at one second of monotonic time; these tests never advance it.
    std::shared_ptr<ManualMonotonicClock> clock = std::make_shared<ManualMonotonicClock>(1'000'000'000);
    std::shared_ptr<FakeFanAdapter> adapter;
    std::shared_ptr<FakeJournal> journal;
    std::shared_ptr<HelperSafetyStateMachine> machine;
    std::shared_ptr<HelperLifecycleCoordinator> lifecycle_;
};

// Only the override-left-behind journal leads to a restore, and how that restore ends picks the
// result. Unverified ownership and a thrown adapter error both leave the machine in hardwareFault.
// A verified restore whose journal mark fails gives recoveryRecordPending, with the one restore
// still counted.
TEST(HelperLifecycleCoordinatorTest, StartUpRestoresOnlyWhatTheJournalSaysMayBeOverridden) {
    struct Row {
        const char* name;
        RecoveryJournalState journal;
        AppleOwnershipRestoreStatus restore;
        bool restoreThrows;
        bool appleMarkFails;
        HelperStartupRecoveryResult expected;
        HelperSafetyState state;
        int restores;
    };
    const std::vector<Row> rows{
        {"nothing left behind", RecoveryJournalState::appleOwnershipVerified(),
         AppleOwnershipRestoreStatus::verifiedAppleOwned, false, false, HelperStartupRecoveryResult::ready(),
         HelperSafetyState::appleOwned, 0},
        {"handed back", overrideLeftBehind, AppleOwnershipRestoreStatus::verifiedAppleOwned, false, false,
         HelperStartupRecoveryResult::restoredAppleOwnership(), HelperSafetyState::appleOwned, 1},
        {"not verified", overrideLeftBehind, AppleOwnershipRestoreStatus::verificationFailed, false, false,
         HelperStartupRecoveryResult::fault(RestorationFault::appleOwnershipUnverified),
         HelperSafetyState::hardwareFault, 1},
        {"adapter failed", overrideLeftBehind, AppleOwnershipRestoreStatus::verifiedAppleOwned, true, false,
         HelperStartupRecoveryResult::fault(RestorationFault::adapterFailure),
         HelperSafetyState::hardwareFault, 1},
        {"not recorded", overrideLeftBehind, AppleOwnershipRestoreStatus::verifiedAppleOwned, false, true,
         HelperStartupRecoveryResult::recoveryRecordPending(), HelperSafetyState::recoveryRecordPending, 1},
    };
    // A fresh harness for each row, since the machine keeps its state and the fakes keep their
    // counters.
    for (const auto& row : rows) {
        Harness harness{row.journal, row.restore};
        // Set before lifecycle() is first called, so prepareForStart meets the failing fakes.
        harness.adapter->restoreThrows = row.restoreThrows;
        harness.journal->failAppleMark = row.appleMarkFails;
        EXPECT_EQ(harness.lifecycle().prepareForStart(), row.expected) << row.name;
        EXPECT_EQ(harness.machine->snapshot().state, row.state) << row.name;
        EXPECT_EQ(harness.adapter->restores, row.restores) << row.name;
    }
}

TEST(HelperLifecycleCoordinatorTest, TheTerminationRestoreHappensOnceWhoeverAsksAndHowOften) {
    Harness harness{overrideLeftBehind};
    // A placeholder that a termination call does not return here, so a result never assigned fails
    // the check below.
    RestoreSystemControlResult second =
        RestoreSystemControlResult::rejected(RestoreRequestRejection::wrongSession);
    // The other thread and the main thread call the same coordinator at once.
    std::thread other{[&] { second = harness.lifecycle().prepareForTermination(); }};
    const auto first = harness.lifecycle().prepareForTermination();
    other.join();
    const auto notRequired = RestoreSystemControlResult::restored(RestorationResult::notRequired());
    const auto verified = RestoreSystemControlResult::restored(RestorationResult::appleOwnershipVerified());
    // Which thread wins is not fixed, so either order is accepted, as long as exactly one caller
    // sees the verified restore and the other learns none was needed.
    EXPECT_TRUE((first == verified && second == notRequired) || (first == notRequired && second == verified));
    // A later call also finds nothing to restore, and the adapter was touched once across all
    // three calls.
    EXPECT_EQ(harness.lifecycle().prepareForTermination(), notRequired);
    EXPECT_EQ(harness.adapter->restores, 1);
}

TEST(HelperLifecycleCoordinatorTest, OnceTheTerminationRestoreBeganNoRequestTakesTheFansAgain) {
    Harness harness{RecoveryJournalState::appleOwnershipVerified()};
    auto logger = std::make_shared<RecordingLogger>();
    // Builds the machine so plain can be given it; harness.machine is null before this call.
    harness.lifecycle();
    auto plain = std::make_shared<HelperSafetyControlHandler>(harness.machine,
                                                              AgentHelperAdapterProfile::mac165FanV1, logger);
    // The guard holds the same coordinator whose termination restore is about to run.
    TerminationGuardedControlHandler guarded{plain, harness.lifecycle_, logger};
    // 50.4 s, the helper policy's maximum lease.
    const auto lease = LeaseDuration::validatingNanoseconds(50'400'000'000);
    const auto acquire = [&] {
        return AcquireSessionRequest{RequestID{UUID::random()}, ClientInstanceID{UUID::random()}, lease};
    };
    const auto update = [&](const SessionID& session, std::uint64_t sequence) {
        return ControlUpdateRequest{session, ControlSequence::validating(sequence),
                                    NormalizedDemand::validating(5000),
                                    ReasonDigest::validating(std::vector<std::uint8_t>(32, 1))};
    };

    // One session is taken and used once before termination, which gives the single apply and
    // override mark checked later.
    const auto held = std::get<SessionAcquisitionResult::Acquired>(guarded.acquireSession(acquire()).value);
    ASSERT_TRUE(std::holds_alternative<UpdateControlResult::Applied>(
        guarded.updateControl(update(held.grant.sessionID, 1)).value));
    EXPECT_EQ(harness.lifecycle().prepareForTermination(),
              RestoreSystemControlResult::restored(RestorationResult::appleOwnershipVerified()));

    // Requests still queued on open connections: refused, and nothing reaches the hardware.
    EXPECT_EQ(guarded.acquireSession(acquire()),
              SessionAcquisitionResult::rejected(SessionAcquisitionRejection::helperNotAppleOwned));
    // Even the session held before termination is gone, so its update fails with noActiveSession
    // and is not applied.
    EXPECT_EQ(guarded.updateControl(update(held.grant.sessionID, 2)),
              UpdateControlResult::rejected(UpdateControlRejection::noActiveSession));
    EXPECT_EQ(harness.adapter->applies, 1);
    EXPECT_EQ(harness.journal->overrideMarks, 1);
    const auto events = logger->events();
    ASSERT_GE(events.size(), 2u);
    // The guard logs each refusal with the reason helper_terminating, in request order, as the
    // last two events.
    EXPECT_EQ(events[events.size() - 2],
              (LoggedEvent{
                  ThermalLogLevel::warning, "helper.acquire_rejected", {{"reason", "helper_terminating"}}}));
    EXPECT_EQ(events.back(),
              (LoggedEvent{
                  ThermalLogLevel::warning, "helper.update_rejected", {{"reason", "helper_terminating"}}}));
    // Giving the fans back stays possible.
    EXPECT_EQ(guarded.restoreSystemControl({}),
              RestoreSystemControlResult::restored(RestorationResult::notRequired()));
    // Health reports Apple ownership once the termination restore is done.
    EXPECT_EQ(guarded.healthSnapshot().state, AgentHelperHealthState::appleOwned);

    // Without the guard the same request would have taken the fans again under an exiting helper.
    EXPECT_TRUE(
        std::holds_alternative<SessionAcquisitionResult::Acquired>(plain->acquireSession(acquire()).value));
}

} // namespace
} // namespace orvella::test
