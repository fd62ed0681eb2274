/*
 * These tests cover HelperSafetyControlHandler. They check that health states line up with safety
 * states, that health snapshots report the machine's state and the adapter profile without
 * logging, and that each request outcome writes its expected events. Every table case builds a
 * fresh MachineHarness, arranges a situation, discards the events written so far, makes one
 * request through the handler and compares the events. The last tests cover a busy rejection
 * raised from inside a write, and a handler without supported hardware that refuses acquisitions
 * itself while leaving the machine's session alone.
 */
#include "SafetyHarness.hpp"

#include <functional>

namespace orvella::test::helper_safety_control_handler_tests {
namespace {

using Level = ThermalLogLevel;

TEST(HelperSafetyControlHandlerTest, HealthStatesStandAtTheSamePositions) {
    // The health states' raw values start at 1, so the safety state at index 0 must map to raw
    // value 1, and so on in the same order.
    for (std::size_t i = 0; i < allHelperSafetyStates.size(); ++i) {
        const AgentHelperHealthState health = agentHelperHealthState(allHelperSafetyStates[i]);
        EXPECT_EQ(rawValue(health), i + 1);
        EXPECT_EQ(health, allAgentHelperHealthStates[i]);
    }
}

TEST(HelperSafetyControlHandlerTest, HealthReportsTheSnapshotAndTheProfileWithoutLogging) {
    MachineHarness harness;
    EXPECT_EQ(
        harness.handler.healthSnapshot(),
        (AgentHelperHealthSnapshot{AgentHelperProtocolVersion::current, AgentHelperHealthState::appleOwned,
                                   false, false, AgentHelperAdapterProfile::mac165FanV1}));
    harness.handler.acquireSession(acquireRequest());
    harness.handler.updateControl(updateRequest(1));
    // A failed verification puts the machine in hardwareFault. take() then clears the events of
    // these calls, so the final check sees only what healthSnapshot wrote.
    harness.adapter->scriptRestore(AppleOwnershipRestoreStatus::verificationFailed);
    harness.handler.restoreSystemControl({});
    harness.logger->take();
    // A fault without a session still says the fans may be overridden.
    EXPECT_EQ(
        harness.handler.healthSnapshot(),
        (AgentHelperHealthSnapshot{AgentHelperProtocolVersion::current, AgentHelperHealthState::hardwareFault,
                                   false, true, AgentHelperAdapterProfile::mac165FanV1}));
    EXPECT_TRUE(harness.logger->events().empty());
}

// One request after a situation, and the events it must write.
struct LogCase {
    std::string name;
    std::function<void(MachineHarness&)> arrange;
    std::function<void(HelperSafetyControlHandler&)> act;
    std::vector<RecordedEvent> expected;
};

// reserved only acquires a session, and written also applies the first update, so sessions in
// later cases start from either point.
void reserved(MachineHarness& h) {
    h.handler.acquireSession(acquireRequest());
}
void written(MachineHarness& h) {
    reserved(h);
    h.handler.updateControl(updateRequest(1));
}
void nothing(MachineHarness&) {}

TEST(HelperSafetyControlHandlerTest, EveryOutcomeWritesItsEvent) {
    // acquire(1) repeats the request that reserved made, so it counts as a duplicate. acquire(2)
    // is a different request and is rejected while a session runs.
    const auto acquire = [](std::uint8_t n) {
        return [n](HelperSafetyControlHandler& handler) {
            handler.acquireSession(acquireRequest(tenSeconds, n));
        };
    };
    const auto update = [](ControlUpdateRequest request) {
        return [request](HelperSafetyControlHandler& handler) { handler.updateControl(request); };
    };
    const auto restore = [](std::optional<SessionID> session) {
        return [session](HelperSafetyControlHandler& handler) { handler.restoreSystemControl({session}); };
    };
    const auto release = [](SessionID session) {
        return [session](HelperSafetyControlHandler& handler) { handler.releaseSession({session}); };
    };
    // Applied, raised and duplicate updates write no event. An update whose first sequence number
    // is 2 is rejected with firstSequenceMustBeOne.
    const std::vector<LogCase> cases{
        {"acquired", nothing, acquire(1), {{Level::notice, "helper.session_acquired", {}}}},
        {"duplicate acquire", reserved, acquire(1), {{Level::info, "helper.session_acquire_duplicate", {}}}},
        {"acquire while a session runs",
         reserved,
         acquire(2),
         {{Level::warning, "helper.acquire_rejected", {{"reason", "sessionAlreadyActive"}}}}},
        {"acquire after expiry",
         [](MachineHarness& h) {
             reserved(h);
             h.advance(tenSeconds);
         },
         acquire(2),
         {{Level::warning, "helper.acquire_rejected", {{"reason", "sessionExpired"}}}}},
        {"applied", reserved, update(updateRequest(1)), {}},
        {"raised",
         [](MachineHarness& h) {
             reserved(h);
             h.adapter->scriptApply(HardwareControlApplyResult::raisedToSafetyFloor);
         },
         update(updateRequest(1)),
         {}},
        {"duplicate update", written, update(updateRequest(1)), {}},
        {"update after expiry",
         [](MachineHarness& h) {
             reserved(h);
             h.advance(tenSeconds);
         },
         update(updateRequest(1)),
         {{Level::notice,
           "helper.update_restored",
           {{"outcome", "expired"}, {"restoration", "not_required"}}}}},
        {"lease ran out during the write",
         [](MachineHarness& h) {
             reserved(h);
             // The clock jumps by the whole lease inside the adapter's apply, so the lease runs
             // out during the write and the machine restores.
             h.adapter->duringApply = [&h] { h.advance(tenSeconds); };
         },
         update(updateRequest(1)),
         {{Level::notice,
           "helper.update_restored",
           {{"outcome", "expired_during_io"}, {"restoration", "apple_ownership_verified"}}}}},
        {"relinquished",
         [](MachineHarness& h) {
             reserved(h);
             h.adapter->scriptApply(HardwareControlApplyResult::relinquishToApple);
             // The adapter asks to give control back, and the restore then fails without a
             // classified reason, which is reported as an adapter-failure hardware fault.
             h.adapter->scriptRestore(UnclassifiedAdapterError{});
         },
         update(updateRequest(1)),
         {{Level::notice,
           "helper.update_restored",
           {{"outcome", "relinquished"}, {"restoration", "hardware_fault_adapterFailure"}}}}},
        {"update rejected",
         reserved,
         update(updateRequest(2)),
         {{Level::warning, "helper.update_rejected", {{"reason", "firstSequenceMustBeOne"}}}}},
        {"journal unavailable",
         [](MachineHarness& h) {
             reserved(h);
             // The override mark cannot be written, so the update is rejected as
             // recoveryPersistenceUnavailable.
             h.journal->failOverrideMark = true;
         },
         update(updateRequest(1)),
         {{Level::warning, "helper.update_rejected", {{"reason", "recoveryPersistenceUnavailable"}}}}},
        {"unclassified write failure",
         [](MachineHarness& h) {
             reserved(h);
             h.adapter->scriptApply(UnclassifiedAdapterError{});
         },
         update(updateRequest(1)),
         {{Level::error,
           "helper.control_apply_failed",
           {{"reason", "unknown"}, {"restoration", "apple_ownership_verified"}}}}},
        {"classified write failure, restoration unverified",
         [](MachineHarness& h) {
             reserved(h);
             h.adapter->scriptApply(ControlApplyFailureReason::tachometerResponseNotObserved);
             h.adapter->scriptRestore(AppleOwnershipRestoreStatus::verificationFailed);
         },
         update(updateRequest(1)),
         {{Level::error,
           "helper.control_apply_failed",
           {{"reason", "tachometerResponseNotObserved"},
            {"restoration", "hardware_fault_appleOwnershipUnverified"}}}}},
        {"restore",
         written,
         restore(std::nullopt),
         {{Level::notice, "helper.restore_result", {{"outcome", "apple_ownership_verified"}}}}},
        {"restore for a lost connection",
         written,
         restore(firstSession),
         {{Level::notice, "helper.restore_result", {{"outcome", "apple_ownership_verified"}}}}},
        {"restore with a pending record",
         [](MachineHarness& h) {
             written(h);
             // The hardware restore succeeds, but the Apple mark fails, so the outcome reports the
             // record as pending.
             h.journal->failAppleMark = true;
         },
         restore(std::nullopt),
         {{Level::notice,
           "helper.restore_result",
           {{"outcome", "apple_ownership_verified_record_pending"}}}}},
        {"restore of another session",
         written,
         restore(strangerSession),
         {{Level::warning, "helper.restore_rejected", {{"reason", "wrongSession"}}}}},
        {"release after a write",
         written,
         release(firstSession),
         {{Level::notice,
           "helper.release_result",
           {{"outcome", "restored"}, {"restoration", "apple_ownership_verified"}}}}},
        {"release before a write",
         reserved,
         release(firstSession),
         {{Level::notice, "helper.release_result", {{"outcome", "released_without_override"}}}}},
        {"release without a session",
         nothing,
         release(firstSession),
         {{Level::warning, "helper.release_rejected", {{"reason", "noActiveSession"}}}}},
    };
    for (const LogCase& row : cases) {
        MachineHarness harness;
        row.arrange(harness);
        // Discards the events written while arranging, so each expected list holds only the events
        // of the request under test.
        harness.logger->take();
        row.act(harness.handler);
        EXPECT_EQ(harness.logger->events(), row.expected) << row.name;
    }
}

TEST(HelperSafetyControlHandlerTest, ABusyAnswerIsLoggedWithItsReason) {
    MachineHarness harness;
    reserved(harness);
    // A restore requested from inside the write finds the machine busy and is rejected with
    // operationInProgress. The successful update adds no event of its own.
    harness.adapter->duringApply = [&] { harness.handler.restoreSystemControl({}); };
    harness.logger->take();
    harness.handler.updateControl(updateRequest(1));
    EXPECT_EQ(harness.logger->events(),
              (std::vector<RecordedEvent>{
                  {Level::warning, "helper.restore_rejected", {{"reason", "operationInProgress"}}}}));
}

TEST(HelperSafetyControlHandlerTest, WithoutSupportedHardwareAcquisitionsAreRefusedBeforeTheStateMachine) {
    MachineHarness harness{AgentHelperAdapterProfile::unavailable};
    // A session taken directly, then left to expire: the refused acquire must not end it.
    harness.machine->acquireSession(acquireRequest());
    harness.machine->updateControl(updateRequest(1));
    harness.advance(tenSeconds);

    // The handler refuses the acquisition with the adapter_unavailable reason and leaves the
    // machine's expired session in place.
    EXPECT_EQ(harness.handler.acquireSession(acquireRequest(tenSeconds, 2)),
              SessionAcquisitionResult::rejected(SessionAcquisitionRejection::helperNotAppleOwned));
    EXPECT_EQ(harness.logger->take(),
              (std::vector<RecordedEvent>{
                  {Level::warning, "helper.acquire_rejected", {{"reason", "adapter_unavailable"}}}}));
    EXPECT_EQ(harness.machine->snapshot().activeSessionID, firstSession);
    EXPECT_EQ(
        harness.handler.healthSnapshot(),
        (AgentHelperHealthSnapshot{AgentHelperProtocolVersion::current, AgentHelperHealthState::appControlled,
                                   true, true, AgentHelperAdapterProfile::unavailable}));

    // A release naming a stranger session still ends in a verified restore, and the following
    // restore reports nothing required, so the adapter restores only once.
    EXPECT_EQ(harness.handler.releaseSession({strangerSession}), ReleaseSessionResult::restored(verified));
    EXPECT_EQ(harness.handler.restoreSystemControl({}), RestoreSystemControlResult::restored(notRequired));
    EXPECT_EQ(harness.adapter->restoreCount(), 1);
}

} // namespace
} // namespace orvella::test::helper_safety_control_handler_tests
