/*
 * These tests cover HelperDeadlineMonitor. Each call to pollOnce checks the machine on the harness
 * clock, restores a session whose lease has run out, and logs only when that restoration is not
 * settled. Failed restorations are retried with growing pauses, and each pause length is logged
 * once. A final test runs the monitor's own thread on the system clock. writeOnce acquires a
 * session and applies a first update so that an override is active before time advances.
 */
#include "SafetyHarness.hpp"

#include <HelperSafetyCore/HelperDeadlineMonitor.hpp>
#include <chrono>
#include <condition_variable>

namespace orvella::test::helper_deadline_monitor_tests {
namespace {

// A quarter second in the units of the clock's raw values, so four polls make one second and 1000
// polls make 250 s.
constexpr std::uint64_t period = 250'000'000;

// Returns void so the gtest ASSERT macros can stop it. The lease defaults to ten seconds.
void writeOnce(MachineHarness& harness, std::uint64_t requestedLease = tenSeconds) {
    ASSERT_TRUE(std::holds_alternative<SessionAcquisitionResult::Acquired>(
        harness.machine->acquireSession(acquireRequest(requestedLease)).value));
    ASSERT_TRUE(std::holds_alternative<UpdateControlResult::Applied>(
        harness.machine->updateControl(updateRequest(1)).value));
}

TEST(HelperDeadlineMonitorTest, AnExpiryIsLoggedOnlyWhenItsRestorationIsNotSettled) {
    struct Row {
        std::optional<AppleOwnershipRestoreStatus> restore;
        bool failRecord;
        std::vector<RecordedEvent> expected;
    };
    // A clean restoration logs nothing, a failed verification logs the unverified hardware fault,
    // and a failing Apple mark logs a pending record.
    const std::vector<Row> rows{
        {std::nullopt, false, {}},
        {AppleOwnershipRestoreStatus::verificationFailed,
         false,
         {{ThermalLogLevel::error,
           "helper.lease_expiry_restore_unverified",
           {{"restoration", "hardware_fault_appleOwnershipUnverified"}}}}},
        {std::nullopt,
         true,
         {{ThermalLogLevel::error,
           "helper.lease_expiry_restore_unverified",
           {{"restoration", "apple_ownership_verified_record_pending"}}}}},
    };
    for (const Row& row : rows) {
        MachineHarness harness;
        HelperDeadlineMonitor monitor{harness.machine, harness.logger};
        writeOnce(harness);
        if (row.restore) {
            harness.adapter->scriptRestore(*row.restore);
        }
        harness.journal->failAppleMark = row.failRecord;
        monitor.pollOnce();
        // Polling before the deadline must neither restore nor log.
        EXPECT_EQ(harness.logger->take(), std::vector<RecordedEvent>{}) << "the lease has not run out yet";
        harness.advance(tenSeconds);
        monitor.pollOnce();
        EXPECT_EQ(harness.logger->take(), row.expected);
        // The session is cleared in every row, even when restoration was not verified.
        EXPECT_EQ(harness.machine->snapshot().activeSessionID, std::nullopt);
    }
}

TEST(HelperDeadlineMonitorTest, RetriesAreLoggedOncePerPauseLengthAndTheirSuccessOnce) {
    MachineHarness harness;
    HelperDeadlineMonitor monitor{harness.machine, harness.logger};
    writeOnce(harness);
    // The expiry's own restoration and eight retries fail; the ninth retry succeeds.
    for (int i = 0; i < 9; ++i) {
        harness.adapter->scriptRestore(AppleOwnershipRestoreStatus::verificationFailed);
    }
    harness.advance(tenSeconds);
    // Four looks a second, as the monitor's thread would make them, for about four minutes.
    for (int tick = 0; tick < 4 * 250; ++tick) {
        monitor.pollOnce();
        harness.advance(period);
    }

    std::vector<RecordedEvent> expected{{ThermalLogLevel::error,
                                         "helper.lease_expiry_restore_unverified",
                                         {{"restoration", "hardware_fault_appleOwnershipUnverified"}}}};
    const std::vector<std::string> nextPauses{"2", "4", "8", "16", "32", "60"};
    for (std::size_t i = 0; i < nextPauses.size(); ++i) {
        expected.push_back({ThermalLogLevel::error,
                            "helper.restore_retry_failed",
                            {{"attempt", std::to_string(i + 1)},
                             {"restoration", "hardware_fault_appleOwnershipUnverified"},
                             {"retry_in_seconds", nextPauses[i]}}});
    }
    expected.push_back({ThermalLogLevel::notice,
                        "helper.restore_retry_succeeded",
                        {{"attempt", "9"}, {"restoration", "apple_ownership_verified"}}});
    EXPECT_EQ(harness.logger->events(), expected);
    // Ten restorations in all: one for the expiry and nine retries.
    EXPECT_EQ(harness.adapter->restoreCount(), 10);
    EXPECT_EQ(harness.machine->snapshot().state, HelperSafetyState::appleOwned);
    EXPECT_FALSE(harness.machine->snapshot().overrideMayBeActive);
}

// On the system's clock: a session left alone is ended by the monitor's own thread within one period
// of its deadline.
TEST(HelperDeadlineMonitorTest, ThreadRestoresAnExpiredSessionWithinOnePeriodOfItsDeadline) {
    const auto clock = std::make_shared<SystemMonotonicClock>();
    MachineHarness harness{AgentHelperAdapterProfile::mac165FanV1, clock};
    std::mutex lock;
    std::condition_variable restored;
    std::optional<MonotonicInstant> restoredAt;
    // Runs inside the adapter's restore and records when it happened, waking the waiting test
    // thread under the same mutex.
    harness.adapter->duringRestore = [&] {
        const std::lock_guard guard(lock);
        restoredAt = clock->now();
        restored.notify_all();
    };
    HelperDeadlineMonitor monitor{harness.machine, harness.logger};
    // activate is called twice, and the test still expects exactly one restore at the end.
    monitor.activate();
    monitor.activate();

    // The shortest lease the helper grants: 2 s.
    writeOnce(harness, 1);
    const MonotonicInstant deadline = *harness.machine->snapshot().deadline;
    {
        std::unique_lock guard(lock);
        // Waits at most 30 s. The predicate also covers a restore that finished before the wait
        // began.
        ASSERT_TRUE(
            restored.wait_for(guard, std::chrono::seconds(30), [&] { return restoredAt.has_value(); }));
    }
    // The restore must not come before the deadline.
    EXPECT_GE(restoredAt->rawValue(), deadline.rawValue());
    // One period is the promise; the rest is room for the scheduler of a loaded two-core machine
    // running the sanitizers.
    EXPECT_LE(restoredAt->rawValue() - deadline.rawValue(), period + 100'000'000);
    EXPECT_EQ(harness.adapter->restoreCount(), 1);
}

} // namespace
} // namespace orvella::test::helper_deadline_monitor_tests
