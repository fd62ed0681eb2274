// The control lifecycle over a real control loop and a scripted helper: directives, sleep, wake,
// termination, the projection, and the runtime configuration that builds them.
#include "ControlTestSupport.hpp"

#include <AgentServices/AgentControlLifecycleCoordinator.hpp>
#include <AgentServices/AgentControlRuntimeConfiguration.hpp>
#include <AgentServices/FixedHelperProvisioningStatusProvider.hpp>
#include <gtest/gtest.h>

namespace orvella::agent_control_lifecycle_coordinator_tests {
namespace {

using namespace orvella::test;
using Calls = std::vector<std::string>;
using Failure = AgentControlLoopFailure;
using Phase = AgentControlLoopPhase;
using Status = HelperProvisioningStatus;
using Error = HelperControlClientError;

// Fixture that runs a real AgentControlLoop against a scripted helper client and a scripted status
// provider, all on one ActorDriver executor. The tests depend on takeCalls returning only the
// helper calls made since the previous take. Each call is logged as "acquire", "reconnect",
// "restore <session or none>" or "update <session>#<n>".
class LifecycleTest : public ::testing::Test {
protected:
    ActorDriver driver;
    // Tests push scripted results onto the client's acquisitions, updates and restorations queues.
    // When a queue is empty, an acquire grants the next numbered session (s1, s2, ...) and an
    // update is accepted, as holdSession shows.
    std::shared_ptr<ScriptedHelperControlClient> client = std::make_shared<ScriptedHelperControlClient>();
    std::shared_ptr<ScriptedStatusProvider> status =
        std::make_shared<ScriptedStatusProvider>(Status::authenticated);
    // The clock only moves when a test advances it, so lease timing is fully deterministic. The
    // "sequence exhausted" row below depends on this.
    std::shared_ptr<ManualMonotonicClock> clock = std::make_shared<ManualMonotonicClock>(1'000'000'000'000);
    std::shared_ptr<AgentControlLoop> loop = AgentControlLoop::make(
        driver.io.get_executor(), client, clock, std::make_shared<SequentialRequestIDs>(),
        AgentControlLoopConfiguration{ClientInstanceID(UUID::random()), fullLease});
    // The coordinator queries the status provider once per reconcile, and sends a frame only when
    // that status is authenticated.
    std::shared_ptr<AgentControlLifecycleCoordinator> coordinator =
        AgentControlLifecycleCoordinator::make(driver.io.get_executor(), loop, status);

    // Every test frame carries the same demand and tag. Only the revision varies, and it matters
    // only where a suppressed revision is retried.
    static AgentControlDirective apply(std::uint64_t revision = 1) {
        return AgentControlDirective::apply(AgentControlFrame(revision, NormalizedDemand::validating(4200),
                                                              std::vector<std::string>{"heat"}));
    }
    // Runs the coroutine to completion on the driver, so every helper call the pass makes has been
    // logged by the time this returns.
    AgentControlProjection reconcile(const AgentControlDirective& directive) {
        return driver.run(coordinator->reconcile(directive));
    }
    // An applied frame: the loop holds s1, active.
    void holdSession() {
        // The first frame on a fresh loop acquires session s1 and sends its first update, which
        // the helper confirms.
        const auto active = reconcile(apply());
        ASSERT_EQ(active.phase, Phase::active);
        ASSERT_TRUE(active.confirmation);
        ASSERT_EQ(client->takeCalls(), (Calls{"acquire", "update s1#1"}));
    }
};

// With no session, macOS control and ineligibility have nothing to give back, so the helper is
// never contacted.
TEST_F(LifecycleTest, MacOSControlOrAnIneligibleMachineAsksTheFreshHelperNothing) {
    for (const auto& directive :
         {AgentControlDirective::appleSystem(), AgentControlDirective::ineligible()}) {
        const auto projection = reconcile(directive);
        EXPECT_EQ(projection, (AgentControlProjection{.helperStatus = Status::authenticated,
                                                      .phase = Phase::idle,
                                                      .confirmation = std::nullopt,
                                                      .lastFailure = std::nullopt,
                                                      .isTerminating = false}));
    }
    EXPECT_EQ(client->calls, Calls{});
    // The status is still read on every reconcile, even when no frame will be sent: two directives
    // give two queries.
    EXPECT_EQ(status->queries, 2);
}

// While the helper needs approval, a frame is dropped before reaching the loop, yet the projection
// reports the status it read.
TEST_F(LifecycleTest, AFrameReachesOnlyAnAuthenticatedHelper) {
    status->status = Status::requiresApproval;
    EXPECT_EQ(reconcile(apply()).helperStatus, Status::requiresApproval);
    EXPECT_EQ(client->takeCalls(), Calls{});

    status->status = Status::authenticated;
    holdSession();
    status->status = Status::requiresApproval;
    // A status drop while a session is held makes the coordinator restore that session. The loop
    // becomes idle and any confirmation is withdrawn.
    const auto restored = reconcile(apply());
    EXPECT_EQ(client->takeCalls(), Calls{"restore s1"});
    EXPECT_EQ(restored.phase, Phase::idle);
    EXPECT_EQ(restored.confirmation, std::nullopt);
    // No session may exist any more: nothing to give back.
    reconcile(AgentControlDirective::ineligible());
    EXPECT_EQ(client->takeCalls(), Calls{});
}

// didWake contacts no helper. It only marks continuity as lost, so the projection reports
// enabledAwaitingAuthentication until a later frame succeeds.
TEST_F(LifecycleTest, AfterWakeEachFrameInvalidatesTheSessionUntilTheHelperConfirmsOne) {
    holdSession();
    const auto woken = driver.run(coordinator->didWake());
    EXPECT_EQ(woken.phase, Phase::reconnectRequired);
    EXPECT_EQ(woken.helperStatus, Status::enabledAwaitingAuthentication);
    EXPECT_EQ(client->takeCalls(), Calls{});

    // The helper is busy with the first frame: no confirmation, and the next frame starts over again.
    client->updates.push_back(UpdateControlResult::rejected(UpdateControlRejection::operationInProgress));
    const auto busy = reconcile(apply());
    // Each frame after wake reconnects, restores with no session (none is known), acquires a fresh
    // session and updates it. A busy rejection leaves the loop reserved, so the next frame repeats
    // the whole sequence on s3.
    EXPECT_EQ(client->takeCalls(), (Calls{"reconnect", "restore none", "acquire", "update s2#1"}));
    EXPECT_EQ(busy.phase, Phase::reserved);
    EXPECT_EQ(busy.confirmation, std::nullopt);

    const auto confirmed = reconcile(apply());
    EXPECT_EQ(client->takeCalls(), (Calls{"reconnect", "restore none", "acquire", "update s3#1"}));
    EXPECT_EQ(confirmed.phase, Phase::active);
    EXPECT_TRUE(confirmed.confirmation);
    EXPECT_EQ(confirmed.helperStatus, Status::authenticated);

    // Continuity is back: the next frame is a plain update.
    reconcile(apply());
    // The number after # counts updates within a session, not the frame revision. Both frames here
    // use revision 1, yet the second reads s3#2.
    EXPECT_EQ(client->takeCalls(), Calls{"update s3#2"});
}

// Here the status query is held, so the test can look at the projection while
// connectionInterrupted is suspended midway.
TEST_F(LifecycleTest, NoConfirmationIsTrustedWhileContinuityIsLostOrOnceTerminating) {
    holdSession();
    // A loss reported while the loop is active: the loop's own snapshot stays active until the next
    // frame, but the projection no longer vouches for it.
    status->held.holdNext("status");
    auto interrupted = driver.start(coordinator->connectionInterrupted());
    const auto meanwhile = driver.run(coordinator->currentProjection());
    EXPECT_EQ(meanwhile.phase, Phase::active);
    // The interruption has already cleared the confirmation before its status read finishes, even
    // though the loop's phase still reads active.
    EXPECT_EQ(meanwhile.confirmation, std::nullopt);
    status->held.releaseOldest();
    driver.settle();
    ASSERT_TRUE(*interrupted);
    EXPECT_EQ((*interrupted)->phase, Phase::reconnectRequired);

    // Reconnecting after the interruption acquires a new session, s2, which is the one termination
    // restores below.
    ASSERT_EQ(reconcile(apply()).phase, Phase::active);
    client->takeCalls();
    // Termination restores the held session and sets isTerminating. Every later reconcile,
    // whatever its directive, only returns a snapshot and makes no helper call.
    const auto terminating = driver.run(coordinator->prepareForTermination());
    EXPECT_EQ(client->takeCalls(), Calls{"restore s2"});
    EXPECT_TRUE(terminating.isTerminating);
    EXPECT_EQ(terminating.phase, Phase::idle);
    // From now on only snapshots, whatever the directive.
    for (const auto& directive :
         {apply(), AgentControlDirective::appleSystem(), AgentControlDirective::ineligible()}) {
        const auto projection = reconcile(directive);
        EXPECT_TRUE(projection.isTerminating);
        EXPECT_EQ(projection.phase, Phase::idle);
    }
    EXPECT_EQ(client->takeCalls(), Calls{});
}

TEST_F(LifecycleTest, TheProjectedHelperStatusFollowsTheLoopsLastFailure) {
    // Each row scripts one failure for the first frame and gives the helper status the projection
    // should derive from the loop's lastFailure. Connection-level errors project as awaiting
    // authentication. Lease or session expiry projects as still authenticated. Exhausted
    // sequences, failed application and failed authentication project as faulted.
    const struct {
        const char* name;
        std::function<void(ScriptedHelperControlClient&, ManualMonotonicClock&)> script;
        Status projected;
    } rows[] = {
        {"connection invalidated",
         [](ScriptedHelperControlClient& helper, ManualMonotonicClock&) {
             helper.acquisitions.push_back(Error::connectionInvalidated);
         },
         Status::enabledAwaitingAuthentication},
        {"service unavailable",
         [](ScriptedHelperControlClient& helper, ManualMonotonicClock&) {
             helper.acquisitions.push_back(Error::serviceUnavailable);
         },
         Status::enabledAwaitingAuthentication},
        {"lease expired",
         [](ScriptedHelperControlClient& helper, ManualMonotonicClock&) {
             helper.updates.push_back(UpdateControlResult::expired(RestorationResult::notRequired()));
         },
         Status::authenticated},
        {"acquisition rejected",
         [](ScriptedHelperControlClient& helper, ManualMonotonicClock&) {
             helper.acquisitions.push_back(
                 SessionAcquisitionResult::rejected(SessionAcquisitionRejection::sessionExpired));
         },
         Status::authenticated},
        {"sequence exhausted (a grant already over)",
         [](ScriptedHelperControlClient& helper, ManualMonotonicClock& clock) {
             // The grant lasts 1 ns, but the clock moves 2 ns before the loop receives it, so the
             // lease is already over when it arrives.
             helper.acquisitions.push_back([&helper, &clock](const AcquireSessionRequest&) {
                 clock.advance(Duration::nanoseconds(2));
                 return SessionAcquisitionResult::acquired(
                     helper.grant(LeaseDuration::validatingNanoseconds(1)));
             });
         },
         Status::faulted},
        {"application failed",
         [](ScriptedHelperControlClient& helper, ManualMonotonicClock&) {
             helper.updates.push_back(UpdateControlResult::applicationFailed(
                 ControlApplyFailureReason::tachometerResponseNotObserved, RestorationResult::notRequired()));
         },
         Status::faulted},
        {"authentication failed",
         [](ScriptedHelperControlClient& helper, ManualMonotonicClock&) {
             helper.updates.push_back(Error::authenticationFailed);
         },
         Status::faulted},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row gets its own client, loop and coordinator, so scripted queues and session
        // numbering never carry over between rows. The clock and status provider are still shared,
        // which means the clock stays advanced after the exhaustion row.
        client = std::make_shared<ScriptedHelperControlClient>();
        loop = AgentControlLoop::make(
            driver.io.get_executor(), client, clock, std::make_shared<SequentialRequestIDs>(),
            AgentControlLoopConfiguration{ClientInstanceID(UUID::random()), fullLease});
        coordinator = AgentControlLifecycleCoordinator::make(driver.io.get_executor(), loop, status);
        row.script(*client, *clock);
        const auto projection = reconcile(apply());
        EXPECT_EQ(projection.helperStatus, row.projected);
        EXPECT_EQ(projection.confirmation, std::nullopt);
        EXPECT_TRUE(projection.lastFailure);
    }

    // The user sees the helper's reason for a failed application, and nothing for the other failures.
    const AgentControlProjection failed{.helperStatus = Status::faulted,
                                        .phase = Phase::idle,
                                        .confirmation = std::nullopt,
                                        .lastFailure =
                                            Failure::controlApplyFailed(ControlApplyFailureReason::ioFailure),
                                        .isTerminating = false};
    EXPECT_EQ(failed.coolingControlFailure(), CoolingControlFailureCode::ioFailure);
    auto lost = failed;
    lost.lastFailure = Failure::connectionInvalidated();
    EXPECT_EQ(lost.coolingControlFailure(), std::nullopt);
}

TEST_F(LifecycleTest, MacOSControlClearsASuppressedRevisionOfAnIdleLoopWithoutARestore) {
    // A relinquished update with no restoration required leaves the loop idle. It records an
    // unknown apply failure and suppresses revision 4, so that revision is not sent again.
    client->updates.push_back(UpdateControlResult::relinquished(RestorationResult::notRequired()));
    const auto relinquished = reconcile(apply(4));
    EXPECT_EQ(relinquished.phase, Phase::idle);
    EXPECT_EQ(relinquished.lastFailure, Failure::controlApplyFailed(ControlApplyFailureReason::unknown));
    client->takeCalls();

    // Because the loop is idle with no session, macOS control clears the suppression and
    // lastFailure locally and never contacts the helper.
    const auto apple = reconcile(AgentControlDirective::appleSystem());
    EXPECT_EQ(client->takeCalls(), Calls{});
    EXPECT_EQ(apple.lastFailure, std::nullopt);
    EXPECT_FALSE(driver.run(loop->hasSuppressedAttempt()));
    // The same revision may be tried again.
    EXPECT_EQ(reconcile(apply(4)).phase, Phase::active);

    // With a session, macOS control restores it first.
    client->takeCalls();
    // Now that s2 is held, macOS control must restore it before the loop can return to idle.
    EXPECT_EQ(reconcile(AgentControlDirective::appleSystem()).phase, Phase::idle);
    EXPECT_EQ(client->takeCalls(), Calls{"restore s2"});
}

TEST_F(LifecycleTest, WhileAsleepFramesNeverReachTheHelperAndRestoresAreRepeated) {
    holdSession();
    // Sleep's first restore is refused as busy, so the session may still exist, and the loop is
    // left needing a reconnect.
    client->restorations.push_back(
        RestoreSystemControlResult::rejected(RestoreRequestRejection::operationInProgress));
    const auto asleep = driver.run(coordinator->prepareForSleep());
    EXPECT_EQ(client->takeCalls(), Calls{"restore s1"});
    EXPECT_EQ(asleep.phase, Phase::reconnectRequired);

    // The session may still exist, so every reconcile during sleep tries again, and sends no frame.
    client->restorations.push_back(RestoreSystemControlResult::restored(
        RestorationResult::hardwareFault(RestorationFault::appleOwnershipUnverified)));
    // While asleep, a reconcile never sends the frame; it reconnects and retries the restore
    // instead. A hardware-fault restoration puts both the phase and the projected status into
    // faulted.
    const auto faulted = reconcile(apply());
    EXPECT_EQ(client->takeCalls(), (Calls{"reconnect", "restore none"}));
    EXPECT_EQ(faulted.phase, Phase::faulted);
    EXPECT_EQ(faulted.helperStatus, Status::faulted);
    EXPECT_EQ(faulted.lastFailure, Failure::restorationFault(RestorationFault::appleOwnershipUnverified));

    const auto restored = reconcile(apply());
    // The reconnect has already happened, so this retry is only a restore. It succeeds and the
    // loop goes idle.
    EXPECT_EQ(client->takeCalls(), Calls{"restore none"});
    EXPECT_EQ(restored.phase, Phase::idle);
    reconcile(apply());
    // With the loop idle while still asleep, no session can remain, so further reconciles make no
    // calls at all.
    EXPECT_EQ(client->takeCalls(), Calls{});

    // After wake frames flow again.
    driver.run(coordinator->didWake());
    EXPECT_EQ(reconcile(apply()).phase, Phase::active);
    // Once awake, frames flow again through the full reconnect, restore, acquire and update
    // sequence. The new session is s2, since s1 was the only grant before it.
    EXPECT_EQ(client->takeCalls(), (Calls{"reconnect", "restore none", "acquire", "update s2#1"}));
}

TEST_F(LifecycleTest, SleepSetsItsFlagsBeforeItsFirstSuspension) {
    holdSession();
    // The status query is held, so prepareForSleep stays suspended after its first await.
    status->held.holdNext("status");
    auto sleeping = driver.start(coordinator->prepareForSleep());
    // A pass that runs while sleep waits for the status is already treated as asleep.
    const auto pass = reconcile(apply());
    EXPECT_EQ(client->takeCalls(), Calls{"restore s1"});
    EXPECT_EQ(pass.phase, Phase::idle);
    status->held.releaseOldest();
    driver.settle();
    ASSERT_TRUE(*sleeping);
    // The reconcile has already given back s1, so once sleep resumes it has nothing left to
    // restore.
    EXPECT_EQ(client->takeCalls(), Calls{});
}

TEST_F(LifecycleTest, SleepAndTerminationDuringAHeldUpdate) {
    holdSession();
    // The update s1#2 is held in flight, so sleep and termination run while the loop is busy with
    // it.
    client->held.holdNext("update");
    auto pass = driver.start(coordinator->reconcile(apply()));
    EXPECT_EQ(client->takeCalls(), Calls{"update s1#2"});

    // Sleep's restore is refused as busy: the session keeps the fans for now.
    const auto asleep = driver.run(coordinator->prepareForSleep());
    EXPECT_EQ(asleep.lastFailure, Failure::operationInProgress());
    EXPECT_EQ(asleep.confirmation, std::nullopt);
    // The busy refusal is reported without any helper call. The held session keeps control, and
    // the confirmation is withdrawn.
    EXPECT_EQ(client->takeCalls(), Calls{});

    client->held.releaseOldest();
    driver.settle();
    ASSERT_TRUE(*pass);
    // The held pass still completes as active, even though sleep began while it was running.
    EXPECT_EQ((*pass)->phase, Phase::active);

    // The next reconcile while asleep gives the fans back.
    EXPECT_EQ(reconcile(apply()).phase, Phase::idle);
    EXPECT_EQ(client->takeCalls(), Calls{"restore s1"});

    // Termination while the first frame after wake is held: the session was granted during this very
    // pass, so termination finds none it must restore; the helper ends it when the agent's connection
    // closes or its lease runs out.
    driver.run(coordinator->didWake());
    client->held.holdNext("update");
    auto woken = driver.start(coordinator->reconcile(apply()));
    EXPECT_EQ(client->takeCalls(), (Calls{"reconnect", "restore none", "acquire", "update s2#1"}));
    // s2 was granted inside the held pass, so termination finds no session it must restore and
    // makes no call. The snapshot still shows the loop reserved.
    const auto terminating = driver.run(coordinator->prepareForTermination());
    EXPECT_TRUE(terminating.isTerminating);
    EXPECT_EQ(terminating.phase, Phase::reserved);
    EXPECT_EQ(client->takeCalls(), Calls{});
    client->held.releaseOldest();
    driver.settle();
    ASSERT_TRUE(*woken);
    EXPECT_EQ((*woken)->confirmation, std::nullopt);
    // The pass that was in flight finishes with no confirmation and reports isTerminating.
    EXPECT_TRUE((*woken)->isTerminating);
    reconcile(AgentControlDirective::ineligible());
    EXPECT_EQ(client->takeCalls(), Calls{});
}

// The factory refuses a zero fan count or an empty model or cell ID, but accepts whitespace.
// Matching compares the model string exactly, including case and trailing spaces, and requires the
// exact fan count.
TEST(ActiveFanControlSupport, RefusesEmptyCellsAndMatchesModelAndFanCountExactly) {
    EXPECT_FALSE(ActiveFanControlSupport::make("Mac16,5", 0, "apple-silicon-fan-v1:Mac16,5"));
    EXPECT_FALSE(ActiveFanControlSupport::make("", 2, "apple-silicon-fan-v1:Mac16,5"));
    EXPECT_FALSE(ActiveFanControlSupport::make("Mac16,5", 2, ""));
    EXPECT_TRUE(ActiveFanControlSupport::make(" ", 1, " "));
    const auto cell = *ActiveFanControlSupport::make("Mac16,5", 2, "apple-silicon-fan-v1:Mac16,5");
    EXPECT_EQ(cell.cellID(), "apple-silicon-fan-v1:Mac16,5");
    const HardwareIdentity mac{.modelIdentifier = "Mac16,5",
                               .architecture = CPUArchitecture::arm64,
                               .processorName = std::nullopt,
                               .physicalMemoryBytes = 0};
    EXPECT_TRUE(cell.matches(mac, 2));
    EXPECT_FALSE(cell.matches(mac, 1));
    EXPECT_FALSE(cell.matches(mac, 3));
    auto other = mac;
    for (const char* model : {"Mac16,6", "mac16,5", "Mac16,5 "}) {
        other.modelIdentifier = model;
        EXPECT_FALSE(cell.matches(other, 2)) << model;
    }
}

TEST(AgentControlRuntimeConfiguration, WithoutAHelperNoFrameIsEverSent) {
    ActorDriver driver;
    // unavailable() requests 8,000,000,000 ns, which is eight seconds. It offers no active control
    // support and draws a fresh random client ID on each call, which is why two calls compare
    // unequal.
    const auto configuration = AgentControlRuntimeConfiguration::unavailable();
    EXPECT_EQ(configuration.requestedLease, LeaseDuration::validatingNanoseconds(8'000'000'000));
    EXPECT_EQ(configuration.activeControlSupport, std::nullopt);
    EXPECT_NE(configuration.clientInstanceID,
              AgentControlRuntimeConfiguration::unavailable().clientInstanceID);
    const auto coordinator =
        configuration.makeCoordinator(driver.io.get_executor(), std::make_shared<ManualMonotonicClock>(0));
    const auto projection = driver.run(coordinator->reconcile(AgentControlDirective::apply(
        AgentControlFrame(1, NormalizedDemand::maximum, std::vector<std::string>{}))));
    // With no helper available, the coordinator projects notAvailableInBuild and stays idle with
    // no failure, so the frame is never sent.
    EXPECT_EQ(projection.helperStatus, Status::notAvailableInBuild);
    EXPECT_EQ(projection.phase, Phase::idle);
    EXPECT_EQ(projection.lastFailure, std::nullopt);
}

// Two coordinators built from one configuration share its client but not a loop. Applying through
// the first leaves the second idle, and the client sees exactly one acquire.
TEST(AgentControlRuntimeConfiguration, EachCoordinatorHasItsOwnLoop) {
    ActorDriver driver;
    auto client = std::make_shared<ScriptedHelperControlClient>();
    const AgentControlRuntimeConfiguration configuration{
        .client = client,
        .statusProvider = std::make_shared<FixedHelperProvisioningStatusProvider>(Status::authenticated),
        .clientInstanceID = ClientInstanceID(UUID::random()),
        .requestedLease = fullLease,
        .activeControlSupport = ActiveFanControlSupport::make("Mac16,5", 2, "apple-silicon-fan-v1:Mac16,5"),
    };
    auto clock = std::make_shared<ManualMonotonicClock>(1'000);
    const auto first = configuration.makeCoordinator(driver.io.get_executor(), clock);
    const auto second = configuration.makeCoordinator(driver.io.get_executor(), clock);
    const auto applied = driver.run(first->reconcile(AgentControlDirective::apply(
        AgentControlFrame(1, NormalizedDemand::maximum, std::vector<std::string>{}))));
    EXPECT_EQ(applied.phase, Phase::active);
    EXPECT_EQ(driver.run(second->currentProjection()).phase, Phase::idle);
    ASSERT_EQ(client->acquireRequests.size(), 1u);
    // The acquire request carries the configuration's client instance ID and requested lease
    // unchanged.
    EXPECT_EQ(client->acquireRequests[0].clientInstanceID, configuration.clientInstanceID);
    EXPECT_EQ(client->acquireRequests[0].requestedLease, fullLease);
}

} // namespace
} // namespace orvella::agent_control_lifecycle_coordinator_tests
