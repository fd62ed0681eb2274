// The control loop against a scripted helper: sessions, sequences, leases, the busy rule, epochs, the
// error and rejection tables and the handling of update replies.
#include "ControlTestSupport.hpp"

#include <AgentServices/AgentControlLoop.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace orvella::agent_control_loop_tests {
namespace {

using namespace orvella::test;
using Calls = std::vector<std::string>;
using Failure = AgentControlLoopFailure;
using Phase = AgentControlLoopPhase;
using Error = HelperControlClientError;

// Must equal the length of fullLease: the tests ask for fullLease and then check deadlines as a
// start instant plus this value.
constexpr std::uint64_t leaseNanoseconds = 50'400'000'000;
const ClientInstanceID thisAgent{*UUID::parse("11111111-2222-4333-8444-555555555555")};

// Each test gets a new scripted client, a manual clock at 1'000'000'000'000 ns, a sequential
// request-ID source and a loop built on the driver's executor. Without scripted answers the client
// grants a session and applies each update, as holdSession relies on.
class ControlLoopTest : public ::testing::Test {
protected:
    ActorDriver driver;
    std::shared_ptr<ScriptedHelperControlClient> client = std::make_shared<ScriptedHelperControlClient>();
    std::shared_ptr<ManualMonotonicClock> clock = std::make_shared<ManualMonotonicClock>(1'000'000'000'000);
    std::shared_ptr<SequentialRequestIDs> requestIDs = std::make_shared<SequentialRequestIDs>();
    std::shared_ptr<AgentControlLoop> loop =
        AgentControlLoop::make(driver.io.get_executor(), client, clock, requestIDs,
                               AgentControlLoopConfiguration{thisAgent, fullLease});

    // Revision 1 and demand 4200 by default; the single reason "heat" feeds the reasonDigest the
    // first test checks.
    static AgentControlFrame frame(std::uint64_t revision = 1, std::uint16_t demand = 4200) {
        return AgentControlFrame(revision, NormalizedDemand::validating(demand),
                                 std::vector<std::string>{"heat"});
    }
    // Runs one periodic pass to completion on the driver and returns the loop's snapshot after it.
    AgentControlLoopSnapshot update(std::uint64_t revision = 1, std::uint16_t demand = 4200) {
        return driver.run(loop->periodicUpdate(frame(revision, demand)));
    }
    AgentControlLoopSnapshot restore() { return driver.run(loop->restoreAppleControl()); }
    AgentControlLoopSnapshot release() { return driver.run(loop->releaseControl()); }
    AgentControlLoopSnapshot snapshot() { return driver.run(loop->snapshot()); }
    // True while the loop will send no request for the revision that last failed.
    bool suppressed() { return driver.run(loop->hasSuppressedAttempt()); }
    void advance(std::uint64_t nanoseconds) { clock->advance(Duration::nanoseconds(nanoseconds)); }

    // A new session (s1 unless named) with its first update applied: active, next sequence 2.
    void holdSession(const std::string& session = "s1") {
        // The client's log is taken here, so each caller's later checks see only the calls that
        // follow.
        const auto first = update();
        ASSERT_EQ(first.phase, Phase::active);
        ASSERT_EQ(client->takeCalls(), (Calls{"acquire", "update " + session + "#1"}));
    }
};

// One acquire serves every update of the session, and sequences count from one within it.
TEST_F(ControlLoopTest, AcquiresOnceAndNumbersEveryUpdateOfTheSessionFromOne) {
    // The deadline counts from this instant, read before the acquire and first update are sent.
    const MonotonicInstant start = clock->now();
    const auto first = update(1, 4200);
    EXPECT_EQ(client->calls, (Calls{"acquire", "update s1#1"}));
    ASSERT_EQ(client->acquireRequests.size(), 1u);
    EXPECT_EQ(client->acquireRequests[0].clientInstanceID, thisAgent);
    EXPECT_EQ(client->acquireRequests[0].requestedLease, fullLease);
    EXPECT_EQ(client->updateRequests[0].demand, NormalizedDemand::validating(4200));
    // The frame's digest of its reasons travels with the update.
    EXPECT_EQ(client->updateRequests[0].reasonDigest, frame().reasonDigest());

    const MonotonicInstant deadline(start.rawValue() + leaseNanoseconds);
    EXPECT_EQ(first.phase, Phase::active);
    EXPECT_EQ(first.sessionID, client->session(1));
    EXPECT_EQ(first.nextSequence, ControlSequence::make(2));
    EXPECT_EQ(first.leaseDeadline, deadline);
    EXPECT_EQ(first.lastFailure, std::nullopt);
    ASSERT_TRUE(first.confirmation);
    EXPECT_EQ(first.confirmation->preferenceRevision, 1u);
    EXPECT_EQ(first.confirmation->receipt, receiptFor(client->updateRequests[0]));
    EXPECT_EQ(first.confirmation->leaseDeadline, deadline);

    // Each renewal counts from just before its request was sent, not from when the reply came.
    advance(2'000'000'000);
    const MonotonicInstant renewalStart = clock->now();
    // The update's reply is held so that time can pass between sending the request and receiving
    // the reply.
    client->held.holdNext();
    auto second = driver.start(loop->periodicUpdate(frame(2, 5000)));
    // Three seconds pass while the reply is held. The deadline must be 1'002'000'000'000 +
    // 50'400'000'000 = 1'052'400'000'000, not 1'055'400'000'000.
    advance(3'000'000'000);
    client->held.releaseOldest();
    driver.settle();
    ASSERT_TRUE(*second);
    EXPECT_EQ((*second)->leaseDeadline, MonotonicInstant(renewalStart.rawValue() + leaseNanoseconds));
    EXPECT_EQ((*second)->confirmation->preferenceRevision, 2u);
    // A third update in the same session is sent as #3, so the next sequence is 4.
    EXPECT_EQ(update(2, 5000).nextSequence, ControlSequence::make(4));
    EXPECT_EQ(client->calls, (Calls{"acquire", "update s1#1", "update s1#2", "update s1#3"}));
    // One request ID was drawn across one acquire and three updates.
    EXPECT_EQ(requestIDs->count, 1);
}

// Each way the helper can refuse an acquire leaves its own phase, with no session and no update
// sent.
TEST_F(ControlLoopTest, EachAcquisitionRejectionLeavesItsState) {
    using Rejection = SessionAcquisitionRejection;
    const struct {
        Rejection rejection;
        Phase phase;
    } rows[] = {
        {Rejection::deadlineOverflow, Phase::faulted},
        {Rejection::requestIDCollision, Phase::faulted},
        {Rejection::operationInProgress, Phase::idle},
        {Rejection::sessionExpired, Phase::idle},
        {Rejection::helperNotAppleOwned, Phase::reconnectRequired},
        {Rejection::sessionAlreadyActive, Phase::reconnectRequired},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(rawValue(row.rejection));
        // Each row builds a new client and loop so that no session or failure of an earlier row
        // carries over; the clock and request IDs are shared across rows.
        ControlLoopTest::SetUp();
        client = std::make_shared<ScriptedHelperControlClient>();
        loop = AgentControlLoop::make(driver.io.get_executor(), client, clock, requestIDs,
                                      AgentControlLoopConfiguration{thisAgent, fullLease});
        client->acquisitions.push_back(SessionAcquisitionResult::rejected(row.rejection));
        const auto result = update();
        // A refused acquire ends the pass: no update follows.
        EXPECT_EQ(client->calls, Calls{"acquire"});
        EXPECT_EQ(result.phase, row.phase);
        EXPECT_EQ(result.lastFailure, Failure::acquisitionRejected(row.rejection));
        EXPECT_EQ(result.sessionID, std::nullopt);
    }
}

// Maps each client error on an update to its failure and phase. Timeouts count as interruptions;
// oversized requests and malformed, mismatched or wrongly owned replies all count as protocol
// mismatches, and any non-client exception as an unexpected client failure.
TEST_F(ControlLoopTest, EachClientErrorRaisesTheEpochAndLeavesItsFailureAndState) {
    const struct {
        const char* name;
        std::exception_ptr error;
        Failure failure;
        Phase phase;
    } rows[] = {
        {"interrupted", std::make_exception_ptr(Error{Error::connectionInterrupted}),
         Failure::connectionInterrupted(), Phase::reconnectRequired},
        {"timed out", std::make_exception_ptr(Error{Error::requestTimedOut}),
         Failure::connectionInterrupted(), Phase::reconnectRequired},
        {"invalidated", std::make_exception_ptr(Error{Error::connectionInvalidated}),
         Failure::connectionInvalidated(), Phase::reconnectRequired},
        {"unavailable", std::make_exception_ptr(Error{Error::serviceUnavailable}),
         Failure::serviceUnavailable(), Phase::reconnectRequired},
        {"authentication", std::make_exception_ptr(Error{Error::authenticationFailed}),
         Failure::authenticationFailed(), Phase::faulted},
        {"protocol", std::make_exception_ptr(Error{Error::protocolMismatch}), Failure::protocolMismatch(),
         Phase::faulted},
        {"too large", std::make_exception_ptr(Error{Error::requestTooLarge}), Failure::protocolMismatch(),
         Phase::faulted},
        {"malformed", std::make_exception_ptr(Error{Error::malformedResponse}), Failure::protocolMismatch(),
         Phase::faulted},
        {"mismatched", std::make_exception_ptr(Error{Error::mismatchedResponse}), Failure::protocolMismatch(),
         Phase::faulted},
        {"ownership", std::make_exception_ptr(Error{Error::sessionOwnershipMismatch}),
         Failure::protocolMismatch(), Phase::faulted},
        {"another type", std::make_exception_ptr(std::runtime_error("boom")),
         Failure::unexpectedClientFailure(), Phase::reconnectRequired},
    };
    // Every row starts from an active session s1 whose next sequence is 2.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        client = std::make_shared<ScriptedHelperControlClient>();
        loop = AgentControlLoop::make(driver.io.get_executor(), client, clock, requestIDs,
                                      AgentControlLoopConfiguration{thisAgent, fullLease});
        holdSession();
        client->updates.push_back(row.error);
        // The same revision 1 that holdSession used, so the check of suppression below applies to
        // this very revision.
        const auto failed = update(1);
        EXPECT_EQ(client->takeCalls(), Calls{"update s1#2"});
        EXPECT_EQ(failed.phase, row.phase);
        EXPECT_EQ(failed.lastFailure, row.failure);
        EXPECT_EQ(failed.sessionID, std::nullopt);
        // A faulted loop tries this revision no more; any other loop reconnects and starts over.
        EXPECT_EQ(suppressed(), row.phase == Phase::faulted);
        // A second pass of the same revision shows the two ways out of the failure.
        const auto next = update(1);
        if (row.phase == Phase::faulted) {
            EXPECT_EQ(client->takeCalls(), Calls{});
            // A faulted loop returns the failed snapshot unchanged, with no call made.
            EXPECT_EQ(next, failed);
            // A new revision runs, finds the loop faulted and still makes no request.
            EXPECT_EQ(update(2).phase, Phase::faulted);
            EXPECT_EQ(client->takeCalls(), Calls{});
        } else {
            // Recovery in one pass: reconnect, restore whatever the helper holds, acquire a new
            // session and send its first update as #1 again.
            EXPECT_EQ(client->takeCalls(), (Calls{"reconnect", "restore none", "acquire", "update s2#1"}));
            EXPECT_EQ(next.phase, Phase::active);
        }
    }
}

// Errors thrown by acquire, reconnect and restore map as update errors do. Pass one: acquire fails
// as unavailable. Pass two: the reconnect it now needs fails, so nothing else is sent. Pass three:
// reconnect succeeds, but the restore without a session fails authentication, which faults the
// loop before any acquire.
TEST_F(ControlLoopTest, ThrownAcquireRestoreAndReconnectErrorsAreHandledAlike) {
    client->acquisitions.push_back(Error::serviceUnavailable);
    EXPECT_EQ(update().lastFailure, Failure::serviceUnavailable());
    client->reconnects.push_back(std::make_exception_ptr(Error{Error::connectionInvalidated}));
    const auto reconnectFailed = update();
    EXPECT_EQ(reconnectFailed.phase, Phase::reconnectRequired);
    EXPECT_EQ(reconnectFailed.lastFailure, Failure::connectionInvalidated());
    client->restorations.push_back(Error::authenticationFailed);
    const auto restoreFailed = update();
    EXPECT_EQ(restoreFailed.phase, Phase::faulted);
    EXPECT_EQ(restoreFailed.lastFailure, Failure::authenticationFailed());
    EXPECT_EQ(client->calls, (Calls{"acquire", "reconnect", "reconnect", "restore none"}));
}

// Maps every reply to an update of an active session to the calls made, phase, failure,
// suppression and next sequence.
TEST_F(ControlLoopTest, EachUpdateResultIsHandledAsTabled) {
    using Result = UpdateControlResult;
    using Rejection = UpdateControlRejection;
    using Restoration = RestorationResult;
    // An answer that echoes the request's sequence and demand with the given kind and renews with
    // the given lease.
    const auto echo = [](ControlApplicationKind kind, LeaseDuration lease) {
        return [kind, lease](const ControlUpdateRequest& request) {
            return kind == ControlApplicationKind::applied ? Result::applied(receiptFor(request, kind), lease)
                                                           : Result::raised(receiptFor(request, kind), lease);
        };
    };
    // An answer whose receipt shifts the request's sequence or demand by the given amounts, so it
    // no longer matches what was sent.
    const auto changed = [](int sequenceBy, int demandBy) {
        return [sequenceBy, demandBy](const ControlUpdateRequest& request) {
            return Result::applied({ControlSequence::validating(request.sequence.rawValue() + sequenceBy),
                                    NormalizedDemand::validating(request.demand.rawValue() + demandBy),
                                    ControlApplicationKind::applied},
                                   fullLease);
        };
    };
    // A duplicate reply with a matching receipt; such a reply carries no lease.
    const auto duplicate = [](const ControlUpdateRequest& request) {
        return Result::duplicate(receiptFor(request));
    };
    // nextSequence stays empty for rows whose resulting snapshot has no session.
    struct Row {
        const char* name;
        Step<Result, ControlUpdateRequest> answer;
        Calls calls;
        Phase phase;
        std::optional<Failure> failure;
        bool suppressed;
        std::optional<std::uint64_t> nextSequence = std::nullopt;
    };
    // Patterns of the table: a mismatched receipt, an overflowing renewal or a rejection over
    // sequences or deadlines makes the loop restore s1 in the same pass and go idle. A rejection
    // over the session or persistence asks for a reconnect instead. Replies that already carry a
    // restoration need no restore call and fault when that restoration reports a fault or a
    // pending record. A busy rejection keeps the session and does not use up sequence 2.
    const Row rows[] = {
        {"applied",
         echo(ControlApplicationKind::applied, fullLease),
         {"update s1#2"},
         Phase::active,
         std::nullopt,
         false,
         3},
        {"raised to the safety floor",
         echo(ControlApplicationKind::raisedToSafetyFloor, fullLease),
         {"update s1#2"},
         Phase::active,
         std::nullopt,
         false,
         3},
        {"receipt demand one unit off",
         changed(0, 1),
         {"update s1#2", "restore s1"},
         Phase::idle,
         Failure::receiptMismatch(),
         false},
        {"receipt of another sequence",
         changed(1, 0),
         {"update s1#2", "restore s1"},
         Phase::idle,
         Failure::receiptMismatch(),
         false},
        {"renewed lease overflows",
         echo(ControlApplicationKind::applied,
              LeaseDuration::validatingNanoseconds(std::numeric_limits<std::uint64_t>::max())),
         {"update s1#2", "restore s1"},
         Phase::idle,
         Failure::leaseDeadlineOverflow(),
         false},
        {"duplicate within the lease",
         duplicate,
         {"update s1#2"},
         Phase::active,
         Failure::duplicateDidNotRenew(),
         false,
         3},
        {"duplicate of another demand",
         [](const ControlUpdateRequest& request) {
             // Demand zero differs from the requested 4200, so the duplicate's receipt fails the
             // check even though its sequence matches.
             return Result::duplicate(
                 {request.sequence, NormalizedDemand::zero, ControlApplicationKind::applied});
         },
         {"update s1#2", "restore s1"},
         Phase::idle,
         Failure::receiptMismatch(),
         false},
        {"expired",
         Result::expired(Restoration::notRequired()),
         {"update s1#2"},
         Phase::idle,
         Failure::leaseExpired(),
         false},
        {"expired, restoration faulted",
         Result::expired(Restoration::hardwareFault(RestorationFault::adapterFailure)),
         {"update s1#2"},
         Phase::faulted,
         Failure::restorationFault(RestorationFault::adapterFailure),
         true},
        {"expired during I/O",
         Result::expiredDuringIO(Restoration::appleOwnershipVerified()),
         {"update s1#2"},
         Phase::idle,
         Failure::leaseExpired(),
         true},
        {"relinquished",
         Result::relinquished(Restoration::notRequired()),
         {"update s1#2"},
         Phase::idle,
         Failure::controlApplyFailed(ControlApplyFailureReason::unknown),
         true},
        {"relinquished, record pending",
         Result::relinquished(Restoration::appleOwnershipVerifiedRecordPending()),
         {"update s1#2"},
         Phase::faulted,
         Failure::recoveryRecordPending(),
         true},
        {"application failed",
         Result::applicationFailed(ControlApplyFailureReason::ioFailure,
                                   Restoration::appleOwnershipVerified()),
         {"update s1#2"},
         Phase::idle,
         Failure::controlApplyFailed(ControlApplyFailureReason::ioFailure),
         true},
        {"application failed, restoration faulted",
         Result::applicationFailed(ControlApplyFailureReason::ioFailure,
                                   Restoration::hardwareFault(RestorationFault::adapterFailure)),
         {"update s1#2"},
         Phase::faulted,
         Failure::restorationFault(RestorationFault::adapterFailure),
         true},
        {"rejected, deadline overflow",
         Result::rejected(Rejection::deadlineOverflow),
         {"update s1#2", "restore s1"},
         Phase::idle,
         Failure::updateRejected(Rejection::deadlineOverflow),
         false},
        {"rejected, first sequence",
         Result::rejected(Rejection::firstSequenceMustBeOne),
         {"update s1#2", "restore s1"},
         Phase::idle,
         Failure::updateRejected(Rejection::firstSequenceMustBeOne),
         false},
        {"rejected, collision",
         Result::rejected(Rejection::sequenceCollision),
         {"update s1#2", "restore s1"},
         Phase::idle,
         Failure::updateRejected(Rejection::sequenceCollision),
         false},
        {"rejected, stale",
         Result::rejected(Rejection::staleSequence),
         {"update s1#2", "restore s1"},
         Phase::idle,
         Failure::updateRejected(Rejection::staleSequence),
         false},
        {"rejected, no session",
         Result::rejected(Rejection::noActiveSession),
         {"update s1#2"},
         Phase::reconnectRequired,
         Failure::updateRejected(Rejection::noActiveSession),
         false},
        {"rejected, persistence",
         Result::rejected(Rejection::recoveryPersistenceUnavailable),
         {"update s1#2"},
         Phase::reconnectRequired,
         Failure::updateRejected(Rejection::recoveryPersistenceUnavailable),
         false},
        {"rejected, wrong session",
         Result::rejected(Rejection::wrongSession),
         {"update s1#2"},
         Phase::reconnectRequired,
         Failure::updateRejected(Rejection::wrongSession),
         false},
        {"rejected, busy",
         Result::rejected(Rejection::operationInProgress),
         {"update s1#2"},
         Phase::active,
         Failure::updateRejected(Rejection::operationInProgress),
         false,
         2},
    };
    // Every row starts from an active session s1 whose next sequence is 2.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        client = std::make_shared<ScriptedHelperControlClient>();
        loop = AgentControlLoop::make(driver.io.get_executor(), client, clock, requestIDs,
                                      AgentControlLoopConfiguration{thisAgent, fullLease});
        holdSession();
        client->updates.push_back(row.answer);
        // Revision 7 differs from holdSession's revision 1; the repeat below sends the same
        // revision again to test suppression.
        const auto result = update(7);
        EXPECT_EQ(client->takeCalls(), row.calls);
        EXPECT_EQ(result.phase, row.phase);
        EXPECT_EQ(result.lastFailure, row.failure);
        EXPECT_EQ(suppressed(), row.suppressed);
        // Compares raw values, so rows without a session expect an empty next sequence.
        EXPECT_EQ(result.nextSequence ? std::optional(result.nextSequence->rawValue()) : std::nullopt,
                  row.nextSequence);
        if (row.phase == Phase::active) {
            EXPECT_EQ(result.sessionID, client->session(1));
        }
        // A suppressed revision makes no request; another revision runs as usual.
        update(7);
        const auto again = client->takeCalls();
        if (row.suppressed) {
            EXPECT_EQ(again, Calls{});
        } else {
            EXPECT_FALSE(again.empty());
        }
    }
}

// A reply raised to the safety floor still confirms the update, and the confirmation keeps the
// receipt's kind instead of recording it as applied.
TEST_F(ControlLoopTest, AConfirmedRaisedReceiptKeepsItsKind) {
    client->updates.push_back([](const ControlUpdateRequest& request) {
        return UpdateControlResult::raised(receiptFor(request, ControlApplicationKind::raisedToSafetyFloor),
                                           fullLease);
    });
    const auto raised = update();
    ASSERT_TRUE(raised.confirmation);
    EXPECT_EQ(raised.confirmation->receipt.kind, ControlApplicationKind::raisedToSafetyFloor);
}

// The clock reaches the deadline while the renewal's reply is held. Since the renewal's deadline
// counts from before it was sent, the late reply cannot extend the lease, so the loop restores s1
// and reports the lease expired.
TEST_F(ControlLoopTest, ARenewalOrDuplicateThatArrivesAfterTheLeaseRestoresTheSession) {
    holdSession();
    client->held.holdNext();
    auto late = driver.start(loop->periodicUpdate(frame()));
    advance(leaseNanoseconds);
    client->held.releaseOldest();
    driver.settle();
    ASSERT_TRUE(*late);
    EXPECT_EQ(client->takeCalls(), (Calls{"update s1#2", "restore s1"}));
    EXPECT_EQ((*late)->phase, Phase::idle);
    EXPECT_EQ((*late)->lastFailure, Failure::leaseExpired());

    // The same race with a duplicate reply: it ends idle, reported as a duplicate that did not
    // renew.
    holdSession("s2");
    client->updates.push_back([](const ControlUpdateRequest& request) {
        return UpdateControlResult::duplicate(receiptFor(request));
    });
    client->held.holdNext();
    auto duplicate = driver.start(loop->periodicUpdate(frame()));
    advance(leaseNanoseconds);
    client->held.releaseOldest();
    driver.settle();
    ASSERT_TRUE(*duplicate);
    EXPECT_EQ((*duplicate)->phase, Phase::idle);
    EXPECT_EQ((*duplicate)->lastFailure, Failure::duplicateDidNotRenew());
}

TEST_F(ControlLoopTest, ADuplicateRenewsNothing) {
    holdSession();
    const auto deadline = snapshot().leaseDeadline;
    advance(10'000'000'000);
    client->updates.push_back([](const ControlUpdateRequest& request) {
        return UpdateControlResult::duplicate(receiptFor(request));
    });
    const auto result = update();
    EXPECT_EQ(result.leaseDeadline, deadline);
    EXPECT_EQ(result.phase, Phase::active); // the earlier confirmation is still within its lease
    EXPECT_EQ(result.confirmation->receipt.sequence, ControlSequence::validating(1));
}

// After exactly one lease, now equals the deadline, and the snapshot already treats the session as
// expired.
TEST_F(ControlLoopTest, AnExpiredSessionIsRestoredAndReplacedInTheSamePass) {
    holdSession();
    advance(leaseNanoseconds);
    // Past its lease the snapshot still names the session, but asks for a reconnect and trusts nothing.
    const auto stale = snapshot();
    EXPECT_EQ(stale.phase, Phase::reconnectRequired);
    EXPECT_EQ(stale.sessionID, client->session(1));
    EXPECT_EQ(stale.confirmation, std::nullopt);

    const auto replaced = update();
    // One pass restores the expired session, acquires a new one and sends its first update.
    EXPECT_EQ(client->takeCalls(), (Calls{"restore s1", "acquire", "update s2#1"}));
    EXPECT_EQ(replaced.phase, Phase::active);
    EXPECT_EQ(replaced.sessionID, client->session(2));
    // Nothing clears the failure until the next operation starts.
    EXPECT_EQ(replaced.lastFailure, Failure::leaseExpired());
    EXPECT_EQ(update().lastFailure, std::nullopt);
}

// The acquire's reply is held for a full lease, so the grant arrives when now equals its deadline.
// It is restored at once instead of used, and no update is sent.
TEST_F(ControlLoopTest, AGrantThatComesBackTooLateOrOverflowsIsNotUsed) {
    client->held.holdNext();
    auto late = driver.start(loop->periodicUpdate(frame()));
    advance(leaseNanoseconds);
    client->held.releaseOldest();
    driver.settle();
    ASSERT_TRUE(*late);
    EXPECT_EQ(client->takeCalls(), (Calls{"acquire", "restore s1"}));
    // The restore succeeded, so the pass finds no session to update.
    EXPECT_EQ((*late)->phase, Phase::idle);
    EXPECT_EQ((*late)->lastFailure, Failure::sequenceExhausted());

    // A grant of the largest possible lease makes now plus lease overflow, which faults the loop;
    // no update or restore follows.
    client->acquisitions.push_back(SessionAcquisitionResult::acquired(
        client->grant(LeaseDuration::validatingNanoseconds(std::numeric_limits<std::uint64_t>::max()))));
    const auto overflow = update();
    EXPECT_EQ(client->takeCalls(), Calls{"acquire"});
    EXPECT_EQ(overflow.phase, Phase::faulted);
    EXPECT_EQ(overflow.lastFailure, Failure::leaseDeadlineOverflow());
}

// While one pass waits for its update reply, any other operation returns at once with the busy
// failure and calls nothing.
TEST_F(ControlLoopTest, AnOperationStartedWhileAnotherAwaitsTheHelperIsRefusedAsBusy) {
    holdSession();
    client->held.holdNext();
    auto first = driver.start(loop->periodicUpdate(frame()));
    // The update is held, so the pass has not finished yet.
    ASSERT_FALSE(*first);
    const auto second = update();
    const auto restoring = restore();
    const auto releasing = release();
    for (const auto& busy : {second, restoring, releasing}) {
        EXPECT_EQ(busy.lastFailure, Failure::operationInProgress());
        EXPECT_EQ(busy.sessionID, client->session(1)); // the fans stay with the session
    }
    // Only the held pass reached the helper; the three refused operations sent nothing.
    EXPECT_EQ(client->takeCalls(), Calls{"update s1#2"});

    client->held.releaseOldest();
    driver.settle();
    ASSERT_TRUE(*first);
    EXPECT_EQ((*first)->phase, Phase::active);
    // The held pass finishes normally once its reply arrives: sequence 2 was used, so 3 is next.
    EXPECT_EQ((*first)->nextSequence, ControlSequence::make(3));
    // The refusal stays the visible failure: the finished operation set none of its own.
    EXPECT_EQ((*first)->lastFailure, Failure::operationInProgress());
    // The next operation clears the refusal.
    EXPECT_EQ(update().lastFailure, std::nullopt);
}

// Replies that arrive after the connection has been reported lost are dropped, whether they are
// updates or grants.
TEST_F(ControlLoopTest, ALateReplyFromBeforeAConnectionLossIsDropped) {
    holdSession();
    client->held.holdNext();
    auto inFlight = driver.start(loop->periodicUpdate(frame()));
    // The interruption ends the session at once, even though an update is still waiting on the
    // helper.
    const auto interrupted = driver.run(loop->connectionInterrupted());
    EXPECT_EQ(interrupted.phase, Phase::reconnectRequired);
    EXPECT_EQ(interrupted.sessionID, std::nullopt);
    // The held update's reply now arrives but is dropped: the pass reports the interruption
    // instead of an applied update.
    client->held.releaseOldest();
    driver.settle();
    ASSERT_TRUE(*inFlight);
    EXPECT_EQ((*inFlight)->phase, Phase::reconnectRequired);
    EXPECT_EQ((*inFlight)->lastFailure, Failure::connectionInterrupted());
    EXPECT_EQ(client->takeCalls(), Calls{"update s1#2"});

    const auto next = update();
    // The next pass recovers from the interruption: reconnect, restore, acquire s2, update s2#1.
    EXPECT_EQ(client->takeCalls(), (Calls{"reconnect", "restore none", "acquire", "update s2#1"}));
    EXPECT_EQ(next.phase, Phase::active);

    // A grant that comes back under an older epoch is forgotten and no update is sent in that pass.
    driver.run(loop->connectionInterrupted());
    client->takeCalls();
    // Holds the acquire's reply so that a second interruption can happen while it is pending.
    client->held.holdNext("acquire");
    auto acquiring = driver.start(loop->periodicUpdate(frame()));
    EXPECT_EQ(client->takeCalls(), (Calls{"reconnect", "restore none", "acquire"}));
    // An interruption arriving while the acquire is pending makes its grant belong to an older
    // epoch.
    driver.run(loop->connectionInterrupted());
    client->held.releaseOldest();
    driver.settle();
    ASSERT_TRUE(*acquiring);
    // The grant was dropped, so the pass sent no update and no restore.
    EXPECT_EQ(client->takeCalls(), Calls{});
    EXPECT_EQ((*acquiring)->phase, Phase::reconnectRequired);
    EXPECT_EQ((*acquiring)->sessionID, std::nullopt);
}

// Maps each restore outcome for session s1 to its phase and failure; every row ends without a
// session.
TEST_F(ControlLoopTest, EachRestorationOutcomeLeavesItsState) {
    using Restoration = RestorationResult;
    const struct {
        const char* name;
        Step<RestoreSystemControlResult, RestoreSystemControlRequest> answer;
        Phase phase;
        std::optional<Failure> failure;
    } rows[] = {
        {"not required", RestoreSystemControlResult::restored(Restoration::notRequired()), Phase::idle,
         std::nullopt},
        {"verified", RestoreSystemControlResult::restored(Restoration::appleOwnershipVerified()), Phase::idle,
         std::nullopt},
        {"record pending",
         RestoreSystemControlResult::restored(Restoration::appleOwnershipVerifiedRecordPending()),
         Phase::faulted, Failure::recoveryRecordPending()},
        {"adapter failure",
         RestoreSystemControlResult::restored(Restoration::hardwareFault(RestorationFault::adapterFailure)),
         Phase::faulted, Failure::restorationFault(RestorationFault::adapterFailure)},
        {"ownership unverified",
         RestoreSystemControlResult::restored(
             Restoration::hardwareFault(RestorationFault::appleOwnershipUnverified)),
         Phase::faulted, Failure::restorationFault(RestorationFault::appleOwnershipUnverified)},
        {"rejected, busy", RestoreSystemControlResult::rejected(RestoreRequestRejection::operationInProgress),
         Phase::reconnectRequired, Failure::restoreRejected(RestoreRequestRejection::operationInProgress)},
        {"rejected, wrong session",
         RestoreSystemControlResult::rejected(RestoreRequestRejection::wrongSession),
         Phase::reconnectRequired, Failure::restoreRejected(RestoreRequestRejection::wrongSession)},
        {"timed out", Error::requestTimedOut, Phase::reconnectRequired, Failure::connectionInterrupted()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        client = std::make_shared<ScriptedHelperControlClient>();
        loop = AgentControlLoop::make(driver.io.get_executor(), client, clock, requestIDs,
                                      AgentControlLoopConfiguration{thisAgent, fullLease});
        holdSession();
        client->restorations.push_back(row.answer);
        const auto restored = restore();
        EXPECT_EQ(client->takeCalls(), Calls{"restore s1"});
        EXPECT_EQ(restored.phase, row.phase);
        EXPECT_EQ(restored.lastFailure, row.failure);
        EXPECT_EQ(restored.sessionID, std::nullopt);
        // The way back: from faulted a restore of whatever the helper holds, from reconnectRequired a
        // reconnect first.
        const auto again = restore();
        // From a faulted phase the retry restores directly; from reconnectRequired it reconnects
        // first. Both retries send no session, since the first restore cleared it, and both end
        // idle.
        const Calls expected = row.phase == Phase::reconnectRequired ? Calls{"reconnect", "restore none"}
                                                                     : Calls{"restore none"};
        EXPECT_EQ(client->takeCalls(), expected);
        EXPECT_EQ(again.phase, Phase::idle);
    }
}

// The first restore is done on an idle loop, so both restores send no session. The first ends
// faulted with a pending record.
TEST_F(ControlLoopTest, AFaultedSnapshotShowsTheFaultWhileALaterRestoreIsUnderWay) {
    client->restorations.push_back(
        RestoreSystemControlResult::restored(RestorationResult::appleOwnershipVerifiedRecordPending()));
    EXPECT_EQ(restore().phase, Phase::faulted);
    client->held.holdNext("restore");
    auto restoring = driver.start(loop->restoreAppleControl());
    // While the second restore is held, the snapshot still shows the fault of the first.
    EXPECT_EQ(snapshot().lastFailure, Failure::recoveryRecordPending());
    client->held.releaseOldest();
    driver.settle();
    ASSERT_TRUE(*restoring);
    EXPECT_EQ((*restoring)->phase, Phase::idle);
    // The finished restore clears the fault.
    EXPECT_EQ((*restoring)->lastFailure, std::nullopt);
    EXPECT_EQ(client->calls, (Calls{"restore none", "restore none"}));
}

// Maps each answer to a release of s1 to its phase and failure. No row keeps a confirmation, even
// the busy row that keeps its session.
TEST_F(ControlLoopTest, ReleasingEndsTheSessionOrReconnectsAndRestores) {
    using Release = ReleaseSessionResult;
    const struct {
        const char* name;
        Step<Release, ReleaseSessionRequest> answer;
        Phase phase;
        std::optional<Failure> failure;
    } rows[] = {
        {"released", Release::releasedWithoutOverride(), Phase::idle, std::nullopt},
        {"restored", Release::restored(RestorationResult::appleOwnershipVerified()), Phase::idle,
         std::nullopt},
        {"restored, record pending",
         Release::restored(RestorationResult::appleOwnershipVerifiedRecordPending()), Phase::faulted,
         Failure::recoveryRecordPending()},
        // The session stays, without its confirmation.
        {"rejected, busy", Release::rejected(ReleaseSessionRejection::operationInProgress), Phase::reserved,
         Failure::releaseRejected(ReleaseSessionRejection::operationInProgress)},
        {"rejected, no session", Release::rejected(ReleaseSessionRejection::noActiveSession),
         Phase::reconnectRequired, Failure::releaseRejected(ReleaseSessionRejection::noActiveSession)},
        {"rejected, wrong session", Release::rejected(ReleaseSessionRejection::wrongSession),
         Phase::reconnectRequired, Failure::releaseRejected(ReleaseSessionRejection::wrongSession)},
        {"invalidated", Error::connectionInvalidated, Phase::reconnectRequired,
         Failure::connectionInvalidated()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        client = std::make_shared<ScriptedHelperControlClient>();
        loop = AgentControlLoop::make(driver.io.get_executor(), client, clock, requestIDs,
                                      AgentControlLoopConfiguration{thisAgent, fullLease});
        holdSession();
        client->releases.push_back(row.answer);
        const auto released = release();
        EXPECT_EQ(client->takeCalls(), Calls{"release s1"});
        EXPECT_EQ(released.phase, row.phase);
        EXPECT_EQ(released.lastFailure, row.failure);
        EXPECT_EQ(released.confirmation, std::nullopt);
        // From idle a second release calls nothing; from reserved it retries releasing s1;
        // otherwise it reconnects and restores with no session. Every row ends idle.
        const auto again = release();
        const Calls expected = row.phase == Phase::idle       ? Calls{}
                               : row.phase == Phase::reserved ? Calls{"release s1"}
                                                              : Calls{"reconnect", "restore none"};
        EXPECT_EQ(client->takeCalls(), expected);
        EXPECT_EQ(again.phase, Phase::idle);
    }
}

TEST_F(ControlLoopTest, OnlyAnIdleLoopForgetsItsSuppressedRevision) {
    client->updates.push_back(Error::authenticationFailed);
    // An authentication failure on revision 3 faults the loop and suppresses that revision.
    EXPECT_EQ(update(3).phase, Phase::faulted);
    EXPECT_TRUE(suppressed());
    // Clearing has no effect while the loop is faulted: the failure and suppression remain.
    const auto faulted = driver.run(loop->clearSuppressedAttemptIfAppleOwned());
    EXPECT_EQ(faulted.lastFailure, Failure::authenticationFailed());
    EXPECT_TRUE(suppressed());

    // The restore returns the loop to idle.
    EXPECT_EQ(restore().phase, Phase::idle);
    // The suppression outlives the restore; the frame of that revision still makes no request.
    client->takeCalls();
    update(3);
    EXPECT_EQ(client->takeCalls(), Calls{});
    driver.run(loop->suppressRetryIfFaulted(9)); // not faulted: no effect
    // Only now, idle after the restore, does clearing forget the suppressed revision and the
    // failure.
    const auto cleared = driver.run(loop->clearSuppressedAttemptIfAppleOwned());
    EXPECT_EQ(cleared.phase, Phase::idle);
    EXPECT_EQ(cleared.lastFailure, std::nullopt);
    EXPECT_FALSE(suppressed());
    // Revision 3 now runs again and acquires control.
    EXPECT_EQ(update(3).phase, Phase::active);
}

// Even with no session and an idle phase, a restore still goes to the helper, with no session
// named.
TEST_F(ControlLoopTest, RestoringAnIdleLoopStillAsksTheHelper) {
    client->restorations.push_back(RestoreSystemControlResult::restored(RestorationResult::notRequired()));
    EXPECT_EQ(restore().phase, Phase::idle);
    EXPECT_EQ(client->calls, Calls{"restore none"});
}

// Every pass without a helper fails as unavailable. The second pass shows the same failure again
// instead of a fault, so the loop keeps trying on each pass.
TEST(ControlLoopWithoutHelper, EveryRequestFailsAsUnavailable) {
    ActorDriver driver;
    auto loop = AgentControlLoop::make(
        driver.io.get_executor(), std::make_shared<UnavailableHelperControlClient>(),
        std::make_shared<ManualMonotonicClock>(0), std::make_shared<SequentialRequestIDs>(),
        AgentControlLoopConfiguration{thisAgent, fullLease});
    for (int pass = 0; pass < 2; ++pass) {
        const auto result = driver.run(
            loop->periodicUpdate(AgentControlFrame(1, NormalizedDemand::zero, std::vector<std::string>{})));
        EXPECT_EQ(result.phase, Phase::reconnectRequired);
        EXPECT_EQ(result.lastFailure, Failure::serviceUnavailable());
    }
}

} // namespace
} // namespace orvella::agent_control_loop_tests
