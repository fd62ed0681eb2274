/*
 * Exercises HelperSafetyEngine::retryPendingRestoration on the hand-moved clock of EngineHarness.
 * After a failed or half-recorded restoration the engine schedules retries. A call before the
 * pause has elapsed returns Waiting without touching the adapter. A due call restores again and
 * returns Failed with the attempt count and the next pause, or Completed once ownership is
 * verified and journalled. The tests also show that nothing is retried when nothing is outstanding
 * or while a session runs, and that a successful restore by another path clears the schedule.
 */
#include "SafetyHarness.hpp"

namespace orvella::test::restoration_retry_tests {
namespace {

using Retry = RestorationRetryResult;

// True when the engine declined to act because the current pause has not yet run out.
bool waiting(const Retry& result) {
    return std::holds_alternative<Retry::Waiting>(result.value);
}

TEST(RestorationRetryTest, AFailedRestorationIsRetriedAfterPausesThatDoubleUpToAMinute) {
    EngineHarness harness;
    harness.driveToHardwareFault();
    HelperSafetyEngine& engine = harness.engine();
    const int restoresAfterFault = harness.adapter->restoreCount();
    // Eight scripted failures feed the eight retries below. The ninth retry is left to the
    // adapter's unscripted result, which the expectation after the loop requires to verify.
    for (int i = 0; i < 8; ++i) {
        harness.adapter->scriptRestore(AppleOwnershipRestoreStatus::verificationFailed);
    }

    // The restoration that just failed is not repeated at once.
    EXPECT_TRUE(waiting(engine.retryPendingRestoration()));
    // Pauses in seconds double from 1 and are capped at 60: after 32 the next is 60 rather than
    // 64.
    const std::vector<std::uint64_t> pauses{1, 2, 4, 8, 16, 32, 60, 60};
    for (std::size_t i = 0; i < pauses.size(); ++i) {
        SCOPED_TRACE("attempt " + std::to_string(i + 1));
        // One nanosecond short of the pause still waits and leaves restoreCount unchanged; the
        // final nanosecond makes the retry due.
        harness.advance(pauses[i] * second - 1);
        EXPECT_TRUE(waiting(engine.retryPendingRestoration()));
        EXPECT_EQ(harness.adapter->restoreCount(), restoresAfterFault + static_cast<int>(i));
        harness.advance(1);
        // Failed carries the attempt number i + 1 and the pause before the next attempt. So
        // attempt 1 reports 2 s, and attempts 7 and 8 report 60 s.
        const std::uint64_t next = i + 1 < pauses.size() ? pauses[i + 1] : 60;
        EXPECT_EQ(engine.retryPendingRestoration(),
                  (Retry{Retry::Failed{unverified, static_cast<std::uint32_t>(i + 1), next * second}}));
        EXPECT_EQ(engine.snapshot().state, HelperSafetyState::hardwareFault);
        // No session is granted while the fans may still be overridden.
        EXPECT_EQ(engine.acquire(acquireRequest(tenSeconds, 2)),
                  SessionAcquisitionResult::rejected(SessionAcquisitionRejection::helperNotAppleOwned));
    }

    harness.advance(60 * second);
    // The attempt number 9 counts the eight failed retries plus this one.
    EXPECT_EQ(engine.retryPendingRestoration(), (Retry{Retry::Completed{verified, 9}}));
    EXPECT_EQ(engine.snapshot().state, HelperSafetyState::appleOwned);
    EXPECT_FALSE(engine.snapshot().overrideMayBeActive);
    EXPECT_EQ(harness.journal->state(), RecoveryJournalState::appleOwnershipVerified());
    // Once completed, nothing is outstanding and sessions are granted again.
    EXPECT_EQ(engine.retryPendingRestoration(), Retry{Retry::NotNeeded{}});
    EXPECT_TRUE(std::holds_alternative<SessionAcquisitionResult::Acquired>(
        engine.acquire(acquireRequest(tenSeconds, 2)).value));
}

TEST(RestorationRetryTest, APendingRecordIsRetriedUntilItIsWritten) {
    EngineHarness harness;
    harness.driveToRecordPending();
    HelperSafetyEngine& engine = harness.engine();
    // This flag makes the journal refuse to write the verified state, so the record stays pending.
    harness.journal->failAppleMark = true;

    EXPECT_TRUE(waiting(engine.retryPendingRestoration()));
    harness.advance(second);
    // A pending record follows the same 1 s, then 2 s schedule as a failed restoration.
    EXPECT_EQ(engine.retryPendingRestoration(), (Retry{Retry::Failed{recordPending, 1, 2 * second}}));
    EXPECT_EQ(engine.snapshot().state, HelperSafetyState::recoveryRecordPending);

    harness.journal->failAppleMark = false;
    harness.advance(2 * second);
    // Completed at attempt 2 once the journal accepts the write.
    EXPECT_EQ(engine.retryPendingRestoration(), (Retry{Retry::Completed{verified, 2}}));
    EXPECT_EQ(engine.snapshot().state, HelperSafetyState::appleOwned);
    EXPECT_EQ(harness.journal->state(), RecoveryJournalState::appleOwnershipVerified());
}

TEST(RestorationRetryTest, NothingIsRetriedWhileASessionRunsOrWhenNothingIsOutstanding) {
    EngineHarness harness;
    HelperSafetyEngine& engine = harness.engine();
    EXPECT_EQ(engine.retryPendingRestoration(), Retry{Retry::NotNeeded{}});

    // A running session may be overridden by design; its own end restores.
    harness.acquire();
    harness.apply(1);
    harness.advance(5 * second);
    // The session wrote and is five seconds in, still within its ten-second lease, so no retry
    // runs and no restore reaches the adapter.
    EXPECT_EQ(engine.retryPendingRestoration(), Retry{Retry::NotNeeded{}});
    EXPECT_EQ(harness.adapter->restoreCount(), 0);
    EXPECT_EQ(engine.snapshot().activeSessionID, firstSession);
}

TEST(RestorationRetryTest, ARestoreFromElsewhereEndsTheScheduleAndALaterFaultStartsAfresh) {
    EngineHarness harness;
    harness.driveToHardwareFault();
    HelperSafetyEngine& engine = harness.engine();
    EXPECT_TRUE(waiting(engine.retryPendingRestoration()));
    harness.adapter->scriptRestore(AppleOwnershipRestoreStatus::verificationFailed);
    harness.advance(second);
    EXPECT_EQ(engine.retryPendingRestoration(), (Retry{Retry::Failed{unverified, 1, 2 * second}}));

    // A manual restore that verifies clears the schedule at once, without waiting for the pending
    // pause.
    EXPECT_EQ(engine.restore({}), RestoreSystemControlResult::restored(verified));
    EXPECT_EQ(engine.retryPendingRestoration(), Retry{Retry::NotNeeded{}});

    harness.acquire(tenSeconds, 2);
    engine.update(updateRequest(1, 5000, 1, secondSession));
    harness.adapter->scriptRestore(UnclassifiedAdapterError{});
    harness.adapter->scriptRestore(AppleOwnershipRestoreStatus::verificationFailed);
    // Two results are scripted, and the restore itself reports adapterFault.
    EXPECT_EQ(engine.restore({}), RestoreSystemControlResult::restored(adapterFault));
    EXPECT_TRUE(waiting(engine.retryPendingRestoration()));
    harness.advance(second);
    // The retry a second later fails as attempt 1 with a 2 s pause, so the count from the earlier
    // fault did not carry over.
    EXPECT_EQ(engine.retryPendingRestoration(), (Retry{Retry::Failed{unverified, 1, 2 * second}}));
}

} // namespace
} // namespace orvella::test::restoration_retry_tests
