/*
 * Checks how HelperSafetyStateMachine handles competing calls. A call made from inside a running
 * write, through the adapter's duringApply hook, returns operationInProgress at once. A call from
 * another thread instead blocks until the write ends and then runs normally. WriteLatch holds the
 * first write inside the adapter so a second thread can be started against it, and a short future
 * timeout shows that the second call has not yet returned. A health request through the control
 * handler is held the same way and reports what the write left behind.
 */
#include "SafetyHarness.hpp"

#include <Support/BoundedWait.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <thread>

namespace orvella::test::helper_safety_state_machine_tests {
namespace {

// Holds a write open until the test lets it finish, and says when the write has begun.
class WriteLatch {
public:
    // Called on the write's own thread: it records that the write has begun and wakes
    // waitUntilEntered, then parks that thread until open sets opened_ or hangGuard runs out.
    void enter() {
        std::unique_lock guard(lock_);
        entered_ = true;
        changed_.notify_all();
        // Bounded: a test that failed before it opened the latch still ends.
        changed_.wait_for(guard, hangGuard, [this] { return opened_; });
    }
    ::testing::AssertionResult waitUntilEntered() {
        // Waits on the same condition variable for entered_. Tests call it before starting a
        // competing call, so the first write is known to be inside the machine by then.
        std::unique_lock guard(lock_);
        return eventually("the write to begin", changed_, guard, [this] { return entered_; });
    }
    void open() {
        // opened_ is set under the lock before notifying, so a thread about to wait in enter
        // cannot miss the change.
        const std::lock_guard guard(lock_);
        opened_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool opened_ = false;
};

// The hook runs inside the first updateControl, so every call below re-enters on that same thread.
// Each must come back as operationInProgress rather than wait, since waiting here would wait on
// itself.
TEST(HelperSafetyStateMachineTest, EveryOperationReenteredFromTheRunningThreadIsBusyAtOnce) {
    MachineHarness harness;
    HelperSafetyStateMachine& machine = *harness.machine;
    ASSERT_TRUE(std::holds_alternative<SessionAcquisitionResult::Acquired>(
        machine.acquireSession(acquireRequest()).value));

    std::optional<HelperSafetySnapshot> inside;
    harness.adapter->duringApply = [&] {
        EXPECT_EQ(machine.acquireSession(acquireRequest(tenSeconds, 2)),
                  SessionAcquisitionResult::rejected(SessionAcquisitionRejection::operationInProgress));
        EXPECT_EQ(machine.updateControl(updateRequest(2)),
                  UpdateControlResult::rejected(UpdateControlRejection::operationInProgress));
        EXPECT_EQ(machine.restoreSystemControl({}),
                  RestoreSystemControlResult::rejected(RestoreRequestRejection::operationInProgress));
        EXPECT_EQ(machine.releaseSession({firstSession}),
                  ReleaseSessionResult::rejected(ReleaseSessionRejection::operationInProgress));
        EXPECT_EQ(machine.pollDeadline(), DeadlinePollResult::operationInProgress());
        EXPECT_EQ(machine.retryPendingRestoration(),
                  RestorationRetryResult{RestorationRetryResult::OperationInProgress{}});
        // A snapshot is a plain read: from inside it sees the write under way.
        inside = machine.snapshot();
    };
    EXPECT_EQ(machine.updateControl(updateRequest(1)),
              UpdateControlResult::applied(receiptFor(1), lease(tenSeconds)));
    ASSERT_TRUE(inside);
    // arming is the state while the apply is under way; once updateControl returns, the state is
    // appControlled.
    EXPECT_EQ(inside->state, HelperSafetyState::arming);

    // None of the refused calls touched the engine.
    EXPECT_EQ(harness.adapter->appliedDemands().size(), 1u);
    EXPECT_EQ(harness.adapter->restoreCount(), 0);
    EXPECT_EQ(machine.snapshot().state, HelperSafetyState::appControlled);
    EXPECT_EQ(machine.snapshot().lastAcceptedSequence, ControlSequence::validating(1));
}

TEST(HelperSafetyStateMachineTest, ASecondThreadWaitsForTheRunningWriteAndIsNeverBusy) {
    MachineHarness harness;
    HelperSafetyStateMachine& machine = *harness.machine;
    machine.acquireSession(acquireRequest());
    WriteLatch latch;
    std::atomic<int> writes{0};
    harness.adapter->duringApply = [&] {
        // Only the first apply is held. The second thread's apply runs straight through once the
        // latch opens.
        if (writes.fetch_add(1) == 0) {
            latch.enter();
        }
    };

    auto first = std::async(std::launch::async, [&] { return machine.updateControl(updateRequest(1)); });
    ASSERT_TRUE(latch.waitUntilEntered());
    auto second =
        std::async(std::launch::async, [&] { return machine.updateControl(updateRequest(2, 6000)); });
    // The second update has no event to show that it blocks; give it time to reach the gate.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    latch.open();

    EXPECT_EQ(first.get(), UpdateControlResult::applied(receiptFor(1), lease(tenSeconds)));
    // Sequence 2 at demand 6000 is applied after sequence 1. Waiting behind the first write did
    // not turn it into a rejection.
    EXPECT_EQ(second.get(), UpdateControlResult::applied(receiptFor(2, 6000), lease(tenSeconds)));
}

TEST(HelperSafetyStateMachineTest, AHealthRequestWaitsBehindARunningWriteAndSeesItsOutcome) {
    MachineHarness harness;
    harness.machine->acquireSession(acquireRequest());
    WriteLatch latch;
    // Every apply is held, but this case makes only one write.
    harness.adapter->duringApply = [&] { latch.enter(); };

    auto write =
        std::async(std::launch::async, [&] { return harness.handler.updateControl(updateRequest(1)); });
    ASSERT_TRUE(latch.waitUntilEntered());
    auto health = std::async(std::launch::async, [&] { return harness.handler.healthSnapshot(); });
    // A timeout after 50 ms only shows the health call had not returned yet. It is the available
    // evidence that it sits behind the write.
    EXPECT_EQ(health.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "the health request did not wait for the write";
    latch.open();

    EXPECT_TRUE(std::holds_alternative<UpdateControlResult::Applied>(write.get().value));
    const AgentHelperHealthSnapshot snapshot = health.get();
    // The snapshot shows the state after the write (appControlled, session active, override
    // possible), not the arming state seen while the write was held.
    EXPECT_EQ(snapshot.state, AgentHelperHealthState::appControlled);
    EXPECT_TRUE(snapshot.sessionActive);
    EXPECT_TRUE(snapshot.overrideMayBeActive);
}

} // namespace
} // namespace orvella::test::helper_safety_state_machine_tests
