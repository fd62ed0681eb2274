/*
 * Checks the safety engine's session lifecycle through acquire, update, restore, release, deadline
 * polling and snapshots, mostly as tables of rules. Each rule gets a fresh EngineHarness and an
 * arrange step that builds the situation. It then makes one engine call, and check compares the
 * result and the snapshot's state, session presence and override flag. It also checks how many
 * adapter writes and restores that one call made. Separate tests cover deadline overflow, lease
 * renewal timing, journal marks across sessions and the full snapshot contents.
 */
#include "SafetyHarness.hpp"

#include <functional>
#include <string>

namespace orvella::test::helper_safety_engine_tests {
namespace {

using Acquisition = SessionAcquisitionResult;
using Update = UpdateControlResult;
using Restore = RestoreSystemControlResult;
using Release = ReleaseSessionResult;
using Poll = DeadlinePollResult;

// One rule of one operation: the situation, the call, and everything the call must leave behind.
template <typename Result> struct Rule {
    // Passed to SCOPED_TRACE, so a failing expectation reports which rule of the table it came
    // from.
    std::string name;
    // Runs before the adapter counters are sampled, so writes and restores made while arranging
    // never count against writes or restores.
    std::function<void(EngineHarness&)> arrange;
    std::function<Result(HelperSafetyEngine&)> act;
    // Compared with the act result through operator==, so every field of the result variant must
    // match, including grants, receipts and restore outcomes.
    Result expected;
    // The state the engine's snapshot must report after act, compared through rawValue.
    HelperSafetyState state;
    // Whether the snapshot still holds an active session identifier after act; expiry, release,
    // restore and failed writes all clear it.
    bool sessionAfter;
    // Expected overrideMayBeActive after act. In hardwareFault, recoveryRequired and
    // recoveryRecordPending it stays true even though the session is gone.
    bool overrideAfter;
    // Adapter calls made by the call itself.
    std::size_t writes = 0;
    int restores = 0;
};

// Every rule builds its own harness, so no rule sees the session, clock, journal or scripts left
// by another.
template <typename Result> void check(const std::vector<Rule<Result>>& rules) {
    for (const Rule<Result>& rule : rules) {
        SCOPED_TRACE(rule.name);
        EngineHarness harness;
        rule.arrange(harness);
        HelperSafetyEngine& engine = harness.engine();
        // Sampled after arrange: in the rule where a session wrote and then expired, arrange makes
        // one write, yet writes is 0 because only act's calls are counted.
        const std::size_t writesBefore = harness.adapter->appliedDemands().size();
        const int restoresBefore = harness.adapter->restoreCount();

        EXPECT_TRUE(rule.act(engine) == rule.expected);
        const HelperSafetySnapshot snapshot = engine.snapshot();
        EXPECT_EQ(rawValue(snapshot.state), rawValue(rule.state));
        EXPECT_EQ(snapshot.activeSessionID.has_value(), rule.sessionAfter);
        EXPECT_EQ(snapshot.overrideMayBeActive, rule.overrideAfter);
        // The difference of two unsigned sizes; if the log shrank this would wrap rather than go
        // negative.
        EXPECT_EQ(harness.adapter->appliedDemands().size() - writesBefore, rule.writes);
        EXPECT_EQ(harness.adapter->restoreCount() - restoresBefore, rule.restores);
    }
}

// Arrange step that leaves the harness as constructed: per SnapshotFollowsTheSession, appleOwned
// with no session, deadline or sequence.
void nothing(EngineHarness&) {}

// Each builder captures its argument by value, so the returned callable stays valid after the
// table's temporaries are gone.
std::function<Acquisition(HelperSafetyEngine&)> acquiring(AcquireSessionRequest request) {
    return [request](HelperSafetyEngine& engine) { return engine.acquire(request); };
}
std::function<Update(HelperSafetyEngine&)> updating(ControlUpdateRequest request) {
    return [request](HelperSafetyEngine& engine) { return engine.update(request); };
}
// nullopt asks to restore whatever is active; a named session is checked against the active one.
std::function<Restore(HelperSafetyEngine&)> restoring(std::optional<SessionID> session) {
    return [session](HelperSafetyEngine& engine) { return engine.restore({session}); };
}
std::function<Release(HelperSafetyEngine&)> releasing(SessionID session) {
    return [session](HelperSafetyEngine& engine) { return engine.release({session}); };
}
// A plain function rather than a builder, since polling takes no request; it converts to the
// rule's std::function.
Poll polling(HelperSafetyEngine& engine) {
    return engine.pollDeadline();
}

// Expected grant; granted is in nanoseconds, as the rules using tenSeconds - 1 for one nanosecond
// before the deadline show.
SessionGrant grant(SessionID session, std::uint64_t granted) {
    return SessionGrant{.sessionID = session, .grantedLease = lease(granted)};
}

// reserved leaves a granted session that has not written (sessionReserved, no override); written
// adds the first update, so the journal is marked and the session is appControlled.
TEST(HelperSafetyEngineTest, AcquireRules) {
    const auto reserved = [](EngineHarness& h) { h.acquire(); };
    const auto written = [](EngineHarness& h) {
        h.acquire();
        h.apply(1);
    };
    // Leases are clamped into [2 s, 50.4 s]: a request of 1 ns is granted 2 s, and one of 60 s is
    // granted 50'400'000'000 ns.
    check<Acquisition>({
        {"grants a request below the minimum 2 s", nothing, acquiring(acquireRequest(1)),
         Acquisition::acquired(grant(firstSession, 2 * second)), HelperSafetyState::sessionReserved, true,
         false},
        {"grants a request above the maximum 50.4 s", nothing, acquiring(acquireRequest(60 * second)),
         Acquisition::acquired(grant(firstSession, 50'400'000'000)), HelperSafetyState::sessionReserved, true,
         false},
        {"expiry comes before identity: the same request after the deadline",
         [](EngineHarness& h) {
             // After exactly tenSeconds the deadline is reached, so the repeated request is
             // rejected as sessionExpired rather than answered as a duplicate, and the expired
             // session is dropped.
             h.acquire();
             h.advance(tenSeconds);
         },
         acquiring(acquireRequest()), Acquisition::rejected(SessionAcquisitionRejection::sessionExpired),
         HelperSafetyState::appleOwned, false, false},
        {"an expired session that wrote is restored and verified",
         [&](EngineHarness& h) {
             // The expired session had written, so the engine restores once while handling the
             // acquire, yet the acquire is still rejected.
             written(h);
             h.advance(tenSeconds);
         },
         acquiring(acquireRequest(tenSeconds, 2)),
         Acquisition::rejected(SessionAcquisitionRejection::sessionExpired), HelperSafetyState::appleOwned,
         false, false, 0, 1},
        {"an expired session whose restoration fails leaves a hardware fault",
         [&](EngineHarness& h) {
             written(h);
             h.advance(tenSeconds);
             // Queued before act, so the restore made during expiry handling fails verification;
             // the override flag then stays true in hardwareFault.
             h.adapter->scriptRestore(AppleOwnershipRestoreStatus::verificationFailed);
         },
         acquiring(acquireRequest(tenSeconds, 2)),
         Acquisition::rejected(SessionAcquisitionRejection::sessionExpired), HelperSafetyState::hardwareFault,
         false, true, 0, 1},
        {"an equal request is a duplicate of the stored grant", reserved, acquiring(acquireRequest()),
         Acquisition::duplicate(grant(firstSession, tenSeconds)), HelperSafetyState::sessionReserved, true,
         false},
        {"the same request identifier with another lease collides", reserved,
         acquiring(acquireRequest(20 * second)),
         Acquisition::rejected(SessionAcquisitionRejection::requestIDCollision),
         HelperSafetyState::sessionReserved, true, false},
        {"the same request identifier from another client collides", reserved,
         acquiring(acquireRequest(tenSeconds, 1, 2)),
         Acquisition::rejected(SessionAcquisitionRejection::requestIDCollision),
         HelperSafetyState::sessionReserved, true, false},
        {"another request while a session runs", reserved, acquiring(acquireRequest(tenSeconds, 2)),
         Acquisition::rejected(SessionAcquisitionRejection::sessionAlreadyActive),
         HelperSafetyState::sessionReserved, true, false},
        {"one nanosecond before the deadline the session still runs",
         [](EngineHarness& h) {
             // tenSeconds - 1 keeps the session live, which shows that expiry begins at the
             // deadline instant itself, not one nanosecond after it.
             h.acquire();
             h.advance(tenSeconds - 1);
         },
         acquiring(acquireRequest(tenSeconds, 2)),
         Acquisition::rejected(SessionAcquisitionRejection::sessionAlreadyActive),
         HelperSafetyState::sessionReserved, true, false},
        {"a journal that reports an override keeps sessions out",
         [](EngineHarness& h) {
             // The journal names a session this engine never granted, so the engine enters
             // recoveryRequired with the override flag set and refuses new sessions.
             h.journal->setState(RecoveryJournalState::overrideMayBeActive(strangerSession));
         },
         acquiring(acquireRequest()), Acquisition::rejected(SessionAcquisitionRejection::helperNotAppleOwned),
         HelperSafetyState::recoveryRequired, false, true},
        {"a journal that cannot be read keeps sessions out",
         [](EngineHarness& h) { h.journal->failLoad = true; }, acquiring(acquireRequest()),
         Acquisition::rejected(SessionAcquisitionRejection::helperNotAppleOwned),
         HelperSafetyState::recoveryRequired, false, true},
        {"a hardware fault keeps sessions out", [](EngineHarness& h) { h.driveToHardwareFault(); },
         acquiring(acquireRequest(tenSeconds, 2)),
         Acquisition::rejected(SessionAcquisitionRejection::helperNotAppleOwned),
         HelperSafetyState::hardwareFault, false, true},
        {"a pending record keeps sessions out", [](EngineHarness& h) { h.driveToRecordPending(); },
         acquiring(acquireRequest(tenSeconds, 2)),
         Acquisition::rejected(SessionAcquisitionRejection::helperNotAppleOwned),
         HelperSafetyState::recoveryRecordPending, false, true},
    });
}

// Clock starts at UINT64_MAX - 2 s + 1; a 1 ns request is raised to 2 s, so the deadline would be
// UINT64_MAX + 1, which does not fit.
TEST(HelperSafetyEngineTest, AcquireWhoseDeadlineOverflowsChangesNothing) {
    EngineHarness harness{UINT64_MAX - 2 * second + 1};
    EXPECT_EQ(harness.engine().acquire(acquireRequest(1)),
              Acquisition::rejected(SessionAcquisitionRejection::deadlineOverflow));
    // Neither the state nor the active session moves when the deadline cannot be represented.
    EXPECT_EQ(harness.engine().snapshot().state, HelperSafetyState::appleOwned);
    EXPECT_EQ(harness.engine().snapshot().activeSessionID, std::nullopt);
    // No identifier was drawn for the refused grant.
    EXPECT_EQ(harness.ids->makeSessionID(), firstSession);
}

// The arrange helpers match those of AcquireRules; failingWrite adds scripted adapter answers for
// the first write.
TEST(HelperSafetyEngineTest, UpdateRules) {
    const auto reserved = [](EngineHarness& h) { h.acquire(); };
    const auto written = [](EngineHarness& h) {
        h.acquire();
        h.apply(1);
    };
    // Builds an arrange step that acquires, then queues one apply step and, if given, one restore
    // step; the adapter consumes queued steps in order, one per call.
    const auto failingWrite = [](ScriptedFanControlAdapter::ApplyStep step,
                                 std::optional<ScriptedFanControlAdapter::RestoreStep> restore =
                                     std::nullopt) {
        return [step, restore](EngineHarness& h) {
            h.acquire();
            h.adapter->scriptApply(step);
            // Without a scripted restore the adapter's default answer is verifiedAppleOwned.
            if (restore) {
                h.adapter->scriptRestore(*restore);
            }
        };
    };
    check<Update>({
        {"no session", nothing, updating(updateRequest(1)),
         Update::rejected(UpdateControlRejection::noActiveSession), HelperSafetyState::appleOwned, false,
         false},
        {"expiry comes before identity: another session after the deadline",
         [](EngineHarness& h) {
             // The session never wrote, so expiry needs no restore (notRequired), and the foreign
             // session identifier is never checked because expiry comes first.
             h.acquire();
             h.advance(tenSeconds);
         },
         updating(updateRequest(1, 5000, 1, strangerSession)), Update::expired(notRequired),
         HelperSafetyState::appleOwned, false, false},
        {"an expired session that wrote is restored",
         [&](EngineHarness& h) {
             // Expiry of a session that wrote restores once and answers expired(verified) instead
             // of applying sequence 2.
             written(h);
             h.advance(tenSeconds);
         },
         updating(updateRequest(2)), Update::expired(verified), HelperSafetyState::appleOwned, false, false,
         0, 1},
        {"another session", reserved, updating(updateRequest(1, 5000, 1, strangerSession)),
         Update::rejected(UpdateControlRejection::wrongSession), HelperSafetyState::sessionReserved, true,
         false},
        {"the first sequence must be 1", reserved, updating(updateRequest(2)),
         Update::rejected(UpdateControlRejection::firstSequenceMustBeOne), HelperSafetyState::sessionReserved,
         true, false},
        {"the first update marks the journal and writes", reserved, updating(updateRequest(1)),
         Update::applied(receiptFor(1), lease(tenSeconds)), HelperSafetyState::appControlled, true, true, 1},
        {"a write raised to the safety floor",
         [](EngineHarness& h) {
             // The adapter reports that a demand of 100 was raised to the safety floor; the
             // receipt records that kind and the lease is still renewed.
             h.acquire();
             h.adapter->scriptApply(HardwareControlApplyResult::raisedToSafetyFloor);
         },
         updating(updateRequest(1, 100)),
         Update::raised(receiptFor(1, 100, ControlApplicationKind::raisedToSafetyFloor), lease(tenSeconds)),
         HelperSafetyState::appControlled, true, true, 1},
        {"a repeat is answered with the stored receipt, without a write", written, updating(updateRequest(1)),
         Update::duplicate(receiptFor(1)), HelperSafetyState::appControlled, true, true},
        {"an older sequence is stale",
         [&](EngineHarness& h) {
             // Sequence 4 is accepted after 1, so the later request for 3 is below the last
             // accepted sequence and is stale.
             written(h);
             h.apply(4);
         },
         updating(updateRequest(3)), Update::rejected(UpdateControlRejection::staleSequence),
         HelperSafetyState::appControlled, true, true},
        {"the same sequence with another demand collides", written, updating(updateRequest(1, 6000)),
         Update::rejected(UpdateControlRejection::sequenceCollision), HelperSafetyState::appControlled, true,
         true},
        {"the same sequence with another reason digest collides", written,
         updating(updateRequest(1, 5000, 2)), Update::rejected(UpdateControlRejection::sequenceCollision),
         HelperSafetyState::appControlled, true, true},
        {"a higher sequence may skip values", written, updating(updateRequest(9, 7000)),
         Update::applied(receiptFor(9, 7000), lease(tenSeconds)), HelperSafetyState::appControlled, true,
         true, 1},
        {"a failing journal mark refuses before any write",
         [](EngineHarness& h) {
             // The override mark throws before any write, so the session is dropped and the engine
             // returns to appleOwned with no override.
             h.acquire();
             h.journal->failOverrideMark = true;
         },
         updating(updateRequest(1)), Update::rejected(UpdateControlRejection::recoveryPersistenceUnavailable),
         HelperSafetyState::appleOwned, false, false},
        {"a classified write failure restores",
         failingWrite(ControlApplyFailureReason::targetReadbackMismatch), updating(updateRequest(1)),
         Update::applicationFailed(ControlApplyFailureReason::targetReadbackMismatch, verified),
         HelperSafetyState::appleOwned, false, false, 1, 1},
        {"an unclassified write failure is unknown", failingWrite(UnclassifiedAdapterError{}),
         updating(updateRequest(1)), Update::applicationFailed(ControlApplyFailureReason::unknown, verified),
         HelperSafetyState::appleOwned, false, false, 1, 1},
        {"a write failure whose restoration is not verified",
         failingWrite(ControlApplyFailureReason::ioFailure, AppleOwnershipRestoreStatus::verificationFailed),
         updating(updateRequest(1)),
         Update::applicationFailed(ControlApplyFailureReason::ioFailure, unverified),
         HelperSafetyState::hardwareFault, false, true, 1, 1},
        {"a write failure whose restoration throws",
         failingWrite(ControlApplyFailureReason::ioFailure, UnclassifiedAdapterError{}),
         updating(updateRequest(1)),
         Update::applicationFailed(ControlApplyFailureReason::ioFailure, adapterFault),
         HelperSafetyState::hardwareFault, false, true, 1, 1},
        {"a write failure whose restoration cannot be recorded",
         [](EngineHarness& h) {
             // The write fails and the restore verifies, but recording apple ownership throws, so
             // the result is recordPending and the engine waits in recoveryRecordPending.
             h.acquire();
             h.adapter->scriptApply(ControlApplyFailureReason::ownershipLost);
             h.journal->failAppleMark = true;
         },
         updating(updateRequest(1)),
         Update::applicationFailed(ControlApplyFailureReason::ownershipLost, recordPending),
         HelperSafetyState::recoveryRecordPending, false, true, 1, 1},
        {"the adapter relinquishes", failingWrite(HardwareControlApplyResult::relinquishToApple),
         updating(updateRequest(1)), Update::relinquished(verified), HelperSafetyState::appleOwned, false,
         false, 1, 1},
        {"the lease runs out during the write",
         [](EngineHarness& h) {
             h.acquire();
             // The hook runs inside the adapter's apply and moves the clock to the deadline, so
             // the write ends with the lease gone and the engine restores.
             h.adapter->duringApply = [&h] { h.advance(tenSeconds); };
         },
         updating(updateRequest(1)), Update::expiredDuringIO(verified), HelperSafetyState::appleOwned, false,
         false, 1, 1},
        {"a write that ends one nanosecond before the deadline commits",
         [](EngineHarness& h) {
             h.acquire();
             // The write ends at deadline minus one nanosecond, so it commits and the lease is
             // renewed.
             h.adapter->duringApply = [&h] { h.advance(tenSeconds - 1); };
         },
         updating(updateRequest(1)), Update::applied(receiptFor(1), lease(tenSeconds)),
         HelperSafetyState::appControlled, true, true, 1},
    });
}

// The lease is 4 s and 3 s have passed when the write starts; the write takes 0.5 s, so from start
// t the new deadline is t + 7.5 s, the end of the write plus the granted lease.
TEST(HelperSafetyEngineTest, RenewalIsTheGrantedLeaseFromTheEndOfTheWrite) {
    EngineHarness harness;
    harness.acquire(4 * second);
    harness.advance(3 * second);
    harness.adapter->duringApply = [&harness] { harness.advance(second / 2); };
    const std::uint64_t before = harness.now();
    EXPECT_EQ(harness.engine().update(updateRequest(1)), Update::applied(receiptFor(1), lease(4 * second)));
    EXPECT_EQ(harness.engine().snapshot().deadline, MonotonicInstant{before + second / 2 + 4 * second});
    EXPECT_EQ(harness.engine().snapshot().lastAcceptedSequence, ControlSequence::validating(1));

    // A duplicate neither writes nor moves the deadline.
    harness.advance(second);
    // One second later the same sequence returns the stored receipt; the deadline stays at t + 7.5
    // s and the adapter still holds one demand.
    EXPECT_EQ(harness.engine().update(updateRequest(1)), Update::duplicate(receiptFor(1)));
    EXPECT_EQ(harness.engine().snapshot().deadline, MonotonicInstant{before + second / 2 + 4 * second});
    EXPECT_EQ(harness.adapter->appliedDemands().size(), 1u);
}

TEST(HelperSafetyEngineTest, RenewalThatOverflowsRelinquishes) {
    // The grant's deadline is exactly the last representable instant; the write takes one nanosecond.
    EngineHarness harness{UINT64_MAX - tenSeconds};
    harness.acquire();
    // Renewal would put the deadline at the write's end, UINT64_MAX - tenSeconds + tenSeconds + 1,
    // past the last instant, so the engine relinquishes and restores once.
    harness.adapter->duringApply = [&harness] { harness.advance(1); };
    EXPECT_EQ(harness.engine().update(updateRequest(1)), Update::relinquished(verified));
    EXPECT_EQ(harness.engine().snapshot().state, HelperSafetyState::appleOwned);
    EXPECT_EQ(harness.adapter->restoreCount(), 1);
}

// Two writes in one session produce one override mark; release restores and marks apple; the next
// session's first write marks override with its own identifier.
TEST(HelperSafetyEngineTest, EverySessionMarksTheJournalOnceWithItsOwnIdentifier) {
    EngineHarness harness;
    harness.acquire();
    harness.apply(1);
    harness.apply(2);
    EXPECT_EQ(harness.journal->state(), RecoveryJournalState::overrideMayBeActive(firstSession));
    EXPECT_EQ(harness.engine().release({firstSession}), Release::restored(verified));

    // The generator has already issued firstSession, so this grant receives secondSession.
    harness.acquire(tenSeconds, 2);
    harness.engine().update(updateRequest(1, 5000, 1, secondSession));
    EXPECT_EQ(harness.journal->state(), RecoveryJournalState::overrideMayBeActive(secondSession));
    EXPECT_EQ(harness.journal->marks(), (std::vector<std::string>{"override", "apple", "override"}));
}

// After the refused mark the session is gone, so a new request is granted at once; it gets
// secondSession because firstSession was already drawn.
TEST(HelperSafetyEngineTest, AFailedJournalMarkLeavesNoSessionAndTheNextAcquireSucceeds) {
    EngineHarness harness;
    harness.acquire();
    harness.journal->failOverrideMark = true;
    EXPECT_EQ(harness.engine().update(updateRequest(1)),
              Update::rejected(UpdateControlRejection::recoveryPersistenceUnavailable));
    // The mark fails before the adapter is touched, so there is nothing to restore.
    EXPECT_TRUE(harness.adapter->appliedDemands().empty());
    EXPECT_EQ(harness.adapter->restoreCount(), 0);
    harness.journal->failOverrideMark = false;
    EXPECT_EQ(harness.engine().acquire(acquireRequest(tenSeconds, 2)),
              Acquisition::acquired(grant(secondSession, tenSeconds)));
}

// Restore needs no active session: with none, or a named one while none is active, it answers
// restored(notRequired). A verified restore also clears the hardwareFault, recoveryRequired and
// recoveryRecordPending states.
TEST(HelperSafetyEngineTest, RestoreRules) {
    const auto written = [](EngineHarness& h) {
        h.acquire();
        h.apply(1);
    };
    check<Restore>({
        {"nothing to restore", nothing, restoring(std::nullopt), Restore::restored(notRequired),
         HelperSafetyState::appleOwned, false, false},
        {"a named session while none is active", nothing, restoring(strangerSession),
         Restore::restored(notRequired), HelperSafetyState::appleOwned, false, false},
        {"another session than the active one", written, restoring(strangerSession),
         Restore::rejected(RestoreRequestRejection::wrongSession), HelperSafetyState::appControlled, true,
         true},
        {"the active session before it wrote", [](EngineHarness& h) { h.acquire(); }, restoring(firstSession),
         Restore::restored(notRequired), HelperSafetyState::appleOwned, false, false},
        {"whatever session is active, after it wrote", written, restoring(std::nullopt),
         Restore::restored(verified), HelperSafetyState::appleOwned, false, false, 0, 1},
        {"an expired session is restored like any other",
         [&](EngineHarness& h) {
             written(h);
             h.advance(tenSeconds * 2);
         },
         restoring(firstSession), Restore::restored(verified), HelperSafetyState::appleOwned, false, false, 0,
         1},
        {"a possible override found at start",
         [](EngineHarness& h) {
             // An override reported by the journal at start is restored even though no session
             // exists.
             h.journal->setState(RecoveryJournalState::overrideMayBeActive(strangerSession));
         },
         restoring(std::nullopt), Restore::restored(verified), HelperSafetyState::appleOwned, false, false, 0,
         1},
        {"a hardware fault that now restores", [](EngineHarness& h) { h.driveToHardwareFault(); },
         restoring(std::nullopt), Restore::restored(verified), HelperSafetyState::appleOwned, false, false, 0,
         1},
        {"a pending record that is now written", [](EngineHarness& h) { h.driveToRecordPending(); },
         restoring(std::nullopt), Restore::restored(verified), HelperSafetyState::appleOwned, false, false, 0,
         1},
        {"a restoration that is not verified",
         [&](EngineHarness& h) {
             written(h);
             h.adapter->scriptRestore(AppleOwnershipRestoreStatus::verificationFailed);
         },
         restoring(std::nullopt), Restore::restored(unverified), HelperSafetyState::hardwareFault, false,
         true, 0, 1},
        {"a restoration that throws",
         [&](EngineHarness& h) {
             written(h);
             h.adapter->scriptRestore(UnclassifiedAdapterError{});
         },
         restoring(std::nullopt), Restore::restored(adapterFault), HelperSafetyState::hardwareFault, false,
         true, 0, 1},
        {"a verified restoration that cannot be recorded",
         [&](EngineHarness& h) {
             // The restore verifies but the apple mark throws, so the override flag stays true
             // until a later restore records it.
             written(h);
             h.journal->failAppleMark = true;
         },
         restoring(std::nullopt), Restore::restored(recordPending), HelperSafetyState::recoveryRecordPending,
         false, true, 0, 1},
    });
}

// Unlike restore, release with no active session is rejected. Release of a session that never
// wrote ends it without calling the adapter.
TEST(HelperSafetyEngineTest, ReleaseRules) {
    const auto written = [](EngineHarness& h) {
        h.acquire();
        h.apply(1);
    };
    check<Release>({
        {"no session", nothing, releasing(firstSession),
         Release::rejected(ReleaseSessionRejection::noActiveSession), HelperSafetyState::appleOwned, false,
         false},
        {"expiry comes before identity: another session after the deadline",
         [&](EngineHarness& h) {
             // Past the deadline the session is handled as expired, so even a foreign identifier
             // gets restored(verified) instead of wrongSession.
             written(h);
             h.advance(tenSeconds);
         },
         releasing(strangerSession), Release::restored(verified), HelperSafetyState::appleOwned, false, false,
         0, 1},
        {"another session", written, releasing(strangerSession),
         Release::rejected(ReleaseSessionRejection::wrongSession), HelperSafetyState::appControlled, true,
         true},
        {"a session that never wrote", [](EngineHarness& h) { h.acquire(); }, releasing(firstSession),
         Release::releasedWithoutOverride(), HelperSafetyState::appleOwned, false, false},
        {"a session that wrote", written, releasing(firstSession), Release::restored(verified),
         HelperSafetyState::appleOwned, false, false, 0, 1},
        {"a session that wrote, whose restoration fails",
         [&](EngineHarness& h) {
             written(h);
             h.adapter->scriptRestore(AppleOwnershipRestoreStatus::verificationFailed);
         },
         releasing(firstSession), Release::restored(unverified), HelperSafetyState::hardwareFault, false,
         true, 0, 1},
    });
}

// The deadline is exclusive for the session: the poll is pending at deadline minus one and expired
// at the deadline.
TEST(HelperSafetyEngineTest, DeadlinePollRules) {
    const auto written = [](EngineHarness& h) {
        h.acquire();
        h.apply(1);
    };
    check<Poll>({
        {"no session", nothing, polling, Poll::noSession(), HelperSafetyState::appleOwned, false, false},
        {"one nanosecond before the deadline",
         [](EngineHarness& h) {
             h.acquire();
             h.advance(tenSeconds - 1);
         },
         polling, Poll::pending(), HelperSafetyState::sessionReserved, true, false},
        {"at the deadline, before any write",
         [](EngineHarness& h) {
             h.acquire();
             h.advance(tenSeconds);
         },
         polling, Poll::expired(notRequired), HelperSafetyState::appleOwned, false, false},
        {"after the deadline of a session that wrote",
         [&](EngineHarness& h) {
             // The poll comes one nanosecond after the deadline and finds the session still
             // present; the poll is what restores it.
             written(h);
             h.advance(tenSeconds + 1);
         },
         polling, Poll::expired(verified), HelperSafetyState::appleOwned, false, false, 0, 1},
        {"an expiry whose restoration is not verified",
         [&](EngineHarness& h) {
             written(h);
             h.advance(tenSeconds);
             h.adapter->scriptRestore(AppleOwnershipRestoreStatus::verificationFailed);
         },
         polling, Poll::expired(unverified), HelperSafetyState::hardwareFault, false, true, 0, 1},
    });
}

// Snapshot fields in order: state, active session, deadline, last accepted sequence, override
// flag.
TEST(HelperSafetyEngineTest, SnapshotFollowsTheSession) {
    EngineHarness harness;
    EXPECT_EQ(harness.engine().snapshot(), (HelperSafetySnapshot{HelperSafetyState::appleOwned, std::nullopt,
                                                                 std::nullopt, std::nullopt, false}));
    const std::uint64_t start = harness.now();
    harness.acquire();
    EXPECT_EQ(harness.engine().snapshot(),
              (HelperSafetySnapshot{HelperSafetyState::sessionReserved, firstSession,
                                    MonotonicInstant{start + tenSeconds}, std::nullopt, false}));
    // The write happens 1 s after acquiring, so the renewed deadline is start + 1 s + tenSeconds.
    harness.advance(second);
    harness.apply(1);
    EXPECT_EQ(harness.engine().snapshot(),
              (HelperSafetySnapshot{HelperSafetyState::appControlled, firstSession,
                                    MonotonicInstant{start + second + tenSeconds},
                                    ControlSequence::validating(1), true}));
    // The queued failure makes the following restore unverified, which ends the session and leaves
    // hardwareFault.
    harness.adapter->scriptRestore(AppleOwnershipRestoreStatus::verificationFailed);
    harness.engine().restore({});
    // Without a session the flag still says the fans may be overridden.
    EXPECT_EQ(harness.engine().snapshot(),
              (HelperSafetySnapshot{HelperSafetyState::hardwareFault, std::nullopt, std::nullopt,
                                    std::nullopt, true}));
}

} // namespace
} // namespace orvella::test::helper_safety_engine_tests
