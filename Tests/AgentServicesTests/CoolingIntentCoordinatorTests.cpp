// Deciding cooling intents, the replay cache, Cool Now timing and the projected control state.
#include <AgentServices/CoolingControlStateProjector.hpp>
#include <AgentServices/CoolingIntentCoordinator.hpp>
#include <RuntimePrimitives/MonotonicClock.hpp>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::cooling_intent_coordinator_tests {
namespace {

using Phase = CoolingControlPhase;
using Status = HelperProvisioningStatus;
using Blocker = CoolingControlBlockerCode;
using Rejection = CoolingIntentRejection;

// A fixed identifier rather than a random one, so that the fixture's available set and the
// custom-profile intents in several tests can name the same saved profile.
const UUID savedProfileID = *UUID::parse("6F1C2A64-0B7E-4C53-9E3A-1D2B3C4D5E6F");

// Only the cooling capability varies between the snapshots built here, so any difference in a
// projected state comes from the capability alone.
CapabilitySnapshot machine(CoolingCapability cooling) {
    CapabilitySnapshot snapshot;
    snapshot.hardware.modelIdentifier = "Mac16,5";
    snapshot.operatingSystem.version = "15.4.1";
    snapshot.cooling = std::move(cooling);
    return snapshot;
}
// The four machines the tests use: one that can be controlled, one confirmed fanless, and two that
// cannot be controlled for different reasons; only the degraded one carries a detail text, which
// the shadow check below reads back.
const CapabilitySnapshot controllable =
    machine(CoolingCapability::controllable("apple-silicon-fan-v1:Mac16,5"));
const CapabilitySnapshot fanless = machine(CoolingCapability::fanlessConfirmed("fanless:Mac15,12"));
const CapabilitySnapshot monitoringOnly = machine(
    CoolingCapability::monitoringOnly(CoolingCapability::MonitoringOnlyReason::noMatchingCertifiedCell));
const CapabilitySnapshot degraded =
    machine(CoolingCapability::degraded("Sleep notifications are unavailable."));

// Calm's demand is a parameter while balanced stays at 0.5, so tests can read back 0.4 by default,
// 0.0 for standby, or 0.5 for a balanced selection, together with the matching reason code.
std::vector<CoolingProfilePreview> previews(double calmDemand) {
    return {CoolingProfilePreview(CoolingProfile::calm, calmDemand, {"calm_reason"}, true),
            CoolingProfilePreview(CoolingProfile::balanced, 0.5, {"balanced_reason"}, true)};
}

// The defaults are an authenticated helper, calm at 0.4 and an instant of one second, with no
// helper confirmation and no control failure, so no projected state can reach the active phase
// unless a test sets a confirmation itself.
CoolingControlInputs inputs(const CapabilitySnapshot& capability, Status status = Status::authenticated,
                            double calmDemand = 0.4, MonotonicInstant now = MonotonicInstant(1'000'000'000)) {
    return CoolingControlInputs{.capability = capability,
                                .previews = previews(calmDemand),
                                .helperStatus = status,
                                .helperConfirmation = std::nullopt,
                                .controlFailure = std::nullopt,
                                .now = now};
}

bool isAccepted(const CoolingIntentResult& result) {
    return std::holds_alternative<CoolingIntentOutcome::Accepted>(result.outcome.value);
}
// Gives nullopt for an accepted answer, so comparing it with a Rejection fails instead of throwing
// when the outcome is not the expected one.
std::optional<Rejection> rejection(const CoolingIntentResult& result) {
    if (const auto* rejected = std::get_if<CoolingIntentOutcome::Rejected>(&result.outcome.value)) {
        return rejected->reason;
    }
    return std::nullopt;
}
// Keeps only the codes, in the state's order, so that a whole row can be compared with one vector
// literal.
std::vector<Blocker> blockerCodes(const CoolingControlState& state) {
    std::vector<Blocker> codes;
    for (const auto& blocker : state.blockers()) {
        codes.push_back(blocker.code());
    }
    return codes;
}

// The coordinator starts under macOS control with no custom profile at preference revision 0, so
// the first accepted intent must expect revision 0 and moves the revision to 1.
class IntentCoordinatorTest : public ::testing::Test {
protected:
    CoolingIntentCoordinator coordinator{CoolingProfile::appleSystem, std::nullopt, 0};
    std::unordered_set<UUID> available{savedProfileID};

    // The dashboard revision defaults to 40; accepted answers come back one higher, while rejected
    // ones echo the value that was passed.
    CoolingIntentResult submit(const UUID& id, std::uint64_t expected, const CoolingIntent& intent,
                               const CoolingControlInputs& in = inputs(controllable),
                               std::uint64_t dashboard = 40) {
        return coordinator.submit(id, expected, dashboard, intent, in, available);
    }
};

// The repeat carries another dashboard revision (77) and arrives after balanced has been accepted
// at revision 2, yet it still returns the cached first answer and leaves balanced persisted.
TEST_F(IntentCoordinatorTest, ARepeatedSubmissionGetsItsFirstAnswerAndChangesNothingAgain) {
    const UUID id = UUID::random();
    const auto first = submit(id, 0, CoolingIntent::selectProfile(CoolingProfile::calm));
    ASSERT_TRUE(isAccepted(first));
    EXPECT_EQ(first.intentID, id);
    EXPECT_EQ(first.dashboardRevision, 41u);
    EXPECT_EQ(first.controlState.preferenceRevision(), 1u);
    EXPECT_EQ(coordinator.currentPreferenceRevision(), 1u);

    ASSERT_TRUE(
        isAccepted(submit(UUID::random(), 1, CoolingIntent::selectProfile(CoolingProfile::balanced))));
    const auto again =
        submit(id, 0, CoolingIntent::selectProfile(CoolingProfile::calm), inputs(controllable), 77);
    EXPECT_EQ(again, first);
    EXPECT_EQ(coordinator.currentPreferenceRevision(), 2u);
    EXPECT_EQ(coordinator.persistedProfile(), CoolingProfile::balanced);
}

// Both a different intent under the same expected revision and the same intent under a different
// expected revision count as other content; a conflict echoes the dashboard revision passed now
// (55) and the latest state rather than the cached answer.
TEST_F(IntentCoordinatorTest, AReusedIdentifierWithOtherContentIsAConflictAndTheFirstAnswerStays) {
    const UUID id = UUID::random();
    const auto first = submit(id, 0, CoolingIntent::selectProfile(CoolingProfile::calm));
    const auto latest = coordinator.latestState();
    // Each pair is an expected revision and an intent that differ from the first submission in
    // exactly one of the two.
    for (const auto& [expected, intent] :
         {std::pair{std::uint64_t{0}, CoolingIntent::selectProfile(CoolingProfile::aggressive)},
          std::pair{std::uint64_t{1}, CoolingIntent::selectProfile(CoolingProfile::calm)}}) {
        const auto conflict = submit(id, expected, intent, inputs(controllable), 55);
        EXPECT_EQ(rejection(conflict), Rejection::conflictingIntentID);
        EXPECT_EQ(conflict.intentID, id);
        EXPECT_EQ(conflict.dashboardRevision, 55u);
        EXPECT_EQ(conflict.controlState, latest);
    }
    // After the conflicts, the original content still replays its first answer and the revision
    // stays at 1.
    EXPECT_EQ(submit(id, 0, CoolingIntent::selectProfile(CoolingProfile::calm)), first);
    EXPECT_EQ(coordinator.currentPreferenceRevision(), 1u);
}

TEST_F(IntentCoordinatorTest, StaleAndInvalidAnswersAreCachedWithoutTouchingTheState) {
    ASSERT_TRUE(isAccepted(submit(UUID::random(), 0, CoolingIntent::selectProfile(CoolingProfile::calm))));
    const auto latest = coordinator.latestState();

    const UUID staleID = UUID::random();
    // Expects revision 0 while the coordinator is already at 1, so it is refused as stale.
    const auto stale = submit(staleID, 0, CoolingIntent::selectProfile(CoolingProfile::balanced));
    EXPECT_EQ(rejection(stale), Rejection::staleRevision);
    EXPECT_EQ(stale.controlState, latest);
    // Repeating it gives the same answer even though it would now be current.
    ASSERT_TRUE(
        isAccepted(submit(UUID::random(), 1, CoolingIntent::selectProfile(CoolingProfile::aggressive))));
    EXPECT_EQ(submit(staleID, 0, CoolingIntent::selectProfile(CoolingProfile::balanced)), stale);
    // Expecting the current revision 2 is accepted and moves the revision to 3, the value the
    // invalid intents below must expect.
    EXPECT_TRUE(
        isAccepted(submit(UUID::random(), 2, CoolingIntent::selectProfile(CoolingProfile::balanced))));

    const auto before = coordinator.latestState();
    const UUID unknownProfile = UUID::random();
    for (const auto& intent : {CoolingIntent::selectCustomProfile(unknownProfile),
                               CoolingIntent::deleteCustomProfile(unknownProfile),
                               // No custom profile is remembered yet.
                               CoolingIntent::selectProfile(CoolingProfile::custom)}) {
        // The invalid intents expect the current revision 3, so their refusal comes from their
        // content, not from staleness.
        const auto invalid = submit(UUID::random(), 3, intent);
        EXPECT_EQ(rejection(invalid), Rejection::invalidForCurrentState);
        EXPECT_EQ(invalid.controlState, before);
    }
    EXPECT_EQ(coordinator.currentPreferenceRevision(), 3u);
    EXPECT_EQ(coordinator.latestState(), before);
}

// With 129 identifiers and room for 128, the oldest entry falls out; looking up and re-recording
// the first identifier part-way through does not keep it, so age counts from the first recording
// only.
TEST(CoolingIntentReplayCache, KeepsThe128AnswersRecordedFirstAndForgetsTheOldest) {
    CoolingIntentReplayCache cache;
    const auto intent = CoolingIntent::stopCoolNow();
    const auto state = CoolingControlStateProjector::initialState(CoolingProfile::appleSystem, 0);
    std::vector<UUID> ids;
    for (int i = 0; i < 129; ++i) {
        ids.push_back(UUID::random());
        // Each answer carries its loop index as the dashboard revision, so the surviving second
        // entry can be recognised by revision 1.
        const CoolingIntentResult result{ids.back(), CoolingIntentOutcome::accepted(), std::uint64_t(i),
                                         state};
        if (i == 1) {
            // A hit does not make an answer younger, and recording again keeps the first answer.
            EXPECT_NE(cache.lookup(ids[0], 0, intent), CoolingIntentReplayLookup::miss());
            cache.record(ids[0], 0, intent, result);
        }
        cache.record(ids.back(), 0, intent, result);
    }
    EXPECT_EQ(cache.size(), 128u);
    EXPECT_EQ(cache.lookup(ids[0], 0, intent), CoolingIntentReplayLookup::miss());
    // Only the exact identifier, expected revision and intent give a duplicate; changing the
    // revision or the intent under the same identifier gives a conflict.
    EXPECT_EQ(cache.lookup(ids[1], 0, intent),
              CoolingIntentReplayLookup::duplicate({ids[1], CoolingIntentOutcome::accepted(), 1, state}));
    EXPECT_EQ(cache.lookup(ids[1], 1, intent), CoolingIntentReplayLookup::conflict());
    EXPECT_EQ(cache.lookup(ids[1], 0, CoolingIntent::returnToAppleSystem()),
              CoolingIntentReplayLookup::conflict());

    // A saved custom profile takes part whole: another name is another intent.
    CoolingIntentReplayCache profiles;
    const UUID id = UUID::random();
    // Same identifier, same profile identifier and same revision, only the profile's name differs,
    // and that is enough for a conflict.
    profiles.record(id, 0,
                    CoolingIntent::saveCustomProfile(CustomCoolingProfile::starter(savedProfileID, "Night")),
                    {id, CoolingIntentOutcome::accepted(), 1, state});
    EXPECT_EQ(
        profiles.lookup(
            id, 0, CoolingIntent::saveCustomProfile(CustomCoolingProfile::starter(savedProfileID, "Day"))),
        CoolingIntentReplayLookup::conflict());
}

// The first acceptance is pushed out by 128 later recordings, so its repeat is decided against
// revision 1 and is now refused as stale.
TEST_F(IntentCoordinatorTest, AnIdentifierForgottenByTheCacheIsDecidedAnew) {
    const UUID first = UUID::random();
    ASSERT_TRUE(isAccepted(submit(first, 0, CoolingIntent::selectProfile(CoolingProfile::calm))));
    // Each expects revision 0 while the coordinator is at 1, so the state never changes but every
    // refusal still fills the cache.
    for (int i = 0; i < 128; ++i) {
        submit(UUID::random(), 0, CoolingIntent::stopCoolNow()); // stale, but recorded
    }
    EXPECT_EQ(rejection(submit(first, 0, CoolingIntent::selectProfile(CoolingProfile::calm))),
              Rejection::staleRevision);
}

// Cool Now is refused whenever the machine cannot be controlled, while plain profiles are refused
// only on the fanless one; returning to macOS, stopping Cool Now and deleting a profile are
// accepted even there.
TEST_F(IntentCoordinatorTest, ControlIntentsOnMachinesThatCannotBeControlled) {
    struct Row {
        const char* name;
        const CapabilitySnapshot& capability;
        CoolingIntent intent;
        bool accepted;
    };
    const Row rows[] = {
        {"Cool Now, monitoring only", monitoringOnly,
         CoolingIntent::beginCoolNow(CoolNowDuration::fiveMinutes), false},
        {"Cool Now, degraded", degraded, CoolingIntent::beginCoolNow(CoolNowDuration::tenMinutes), false},
        {"calm, monitoring only", monitoringOnly, CoolingIntent::selectProfile(CoolingProfile::calm), true},
        {"calm, degraded", degraded, CoolingIntent::selectProfile(CoolingProfile::calm), true},
        {"balanced, fanless", fanless, CoolingIntent::selectProfile(CoolingProfile::balanced), false},
        {"Cool Now, fanless", fanless, CoolingIntent::beginCoolNow(CoolNowDuration::fiveMinutes), false},
        {"save custom, fanless", fanless,
         CoolingIntent::saveCustomProfile(CustomCoolingProfile::starter(savedProfileID, "Night")), false},
        {"select custom, fanless", fanless, CoolingIntent::selectCustomProfile(savedProfileID), false},
        {"macOS control, fanless", fanless, CoolingIntent::returnToAppleSystem(), true},
        {"stop Cool Now, fanless", fanless, CoolingIntent::stopCoolNow(), true},
        {"delete custom, fanless", fanless, CoolingIntent::deleteCustomProfile(savedProfileID), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new coordinator for each row, so every accepted row moves the preference revision from
        // 0 to 1 and the dashboard revision from 9 to 10.
        CoolingIntentCoordinator fresh{CoolingProfile::appleSystem, std::nullopt, 0};
        const auto result =
            fresh.submit(UUID::random(), 0, 9, row.intent,
                         inputs(row.capability, Status::enabledAwaitingAuthentication), available);
        EXPECT_EQ(result.dashboardRevision, row.accepted ? 10u : 9u);
        EXPECT_EQ(fresh.currentPreferenceRevision(), row.accepted ? 1u : 0u);
        if (!row.accepted) {
            EXPECT_EQ(rejection(result), Rejection::notControllable);
            // A fanless machine shows the helper as not applicable, whatever the runtime passed.
            EXPECT_EQ(result.controlState.helperStatus(), &row.capability == &fanless
                                                              ? Status::notApplicable
                                                              : Status::enabledAwaitingAuthentication);
            EXPECT_EQ(result.controlState, fresh.latestState());
        } else {
            EXPECT_TRUE(isAccepted(result));
        }
    }

    // Other profiles are accepted and shown in shadow, with the capability's blocker.
    CoolingIntentCoordinator shadow{CoolingProfile::appleSystem, std::nullopt, 0};
    // Calm on a monitoring-only machine is accepted but only shadowed: macOS stays the effective
    // profile and the one blocker names the missing certified cell.
    const auto calm = shadow.submit(UUID::random(), 0, 9, CoolingIntent::selectProfile(CoolingProfile::calm),
                                    inputs(monitoringOnly), available);
    EXPECT_EQ(calm.controlState.phase(), Phase::shadowOnly);
    EXPECT_EQ(calm.controlState.effectiveProfile(), CoolingProfile::appleSystem);
    EXPECT_EQ(blockerCodes(calm.controlState), std::vector{Blocker::noCertifiedCell});
    // The same preference evaluated on the degraded machine becomes a safety fault whose detail is
    // the capability's own text.
    const auto degradedState = shadow.evaluate(10, inputs(degraded));
    EXPECT_EQ(degradedState.phase(), Phase::degraded);
    ASSERT_EQ(degradedState.blockers().size(), 1u);
    EXPECT_EQ(degradedState.blockers()[0].code(), Blocker::safetyFault);
    EXPECT_EQ(degradedState.blockers()[0].detail(), "Sleep notifications are unavailable.");
}

TEST_F(IntentCoordinatorTest, AnAcceptedAnswerAtTheLargestDashboardRevisionStaysThere) {
    constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
    // At the largest value the revision cannot be raised, and the accepted answer keeps it there
    // instead of wrapping to zero.
    const auto result =
        submit(UUID::random(), 0, CoolingIntent::stopCoolNow(), inputs(controllable), largest);
    EXPECT_TRUE(isAccepted(result));
    EXPECT_EQ(result.dashboardRevision, largest);
}

// The clock starts at seven seconds and is moved only by hand, so each remaining-seconds value
// below follows from the exact nanoseconds elapsed since the Cool Now began.
TEST_F(IntentCoordinatorTest, CoolNowCountsDownOnTheClockAndHandsBackWithoutANewRevision) {
    ManualMonotonicClock clock{7'000'000'000};
    const auto at = [&](const CapabilitySnapshot& capability = controllable) {
        return inputs(capability, Status::notRegistered, 0.4, clock.now());
    };
    ASSERT_TRUE(
        isAccepted(submit(UUID::random(), 0, CoolingIntent::selectProfile(CoolingProfile::calm), at())));
    // Calm is selected first so that Cool Now records calm as the profile to hand back to.
    const auto started =
        submit(UUID::random(), 1, CoolingIntent::beginCoolNow(CoolNowDuration::fiveMinutes), at());
    ASSERT_TRUE(isAccepted(started));
    const auto& state = started.controlState;
    // A five-minute Cool Now shows 300 seconds left, drives demand to 1.0 and appends its own
    // reason after the profile's.
    EXPECT_EQ(state.coolNow(), CoolNowStatus(CoolNowDuration::fiveMinutes, 300, CoolingProfile::calm));
    EXPECT_EQ(state.evaluatedDemand(), 1.0);
    EXPECT_EQ(state.reasonCodes(), (std::vector<std::string>{"calm_reason", "cool_now"}));
    EXPECT_EQ(state.phase(), Phase::awaitingHelperRegistration);
    EXPECT_EQ(blockerCodes(state), std::vector{Blocker::helperNotRegistered});

    // One millisecond elapsed leaves 299.999 s, which rounds up to 300.
    clock.advance(Duration::milliseconds(1));
    EXPECT_EQ(coordinator.evaluate(0, at()).coolNow()->remainingSeconds(), 300);
    // This places the clock one nanosecond before the deadline; that last nanosecond still rounds
    // up to 1 second.
    clock.advance(Duration::seconds(300) - Duration::milliseconds(1) - Duration::nanoseconds(1));
    EXPECT_EQ(coordinator.evaluate(0, at()).coolNow()->remainingSeconds(), 1);
    // At the deadline itself the session ends, calm's demand of 0.4 returns, and the revision
    // stays at 2 because the hand-back is not a new preference.
    clock.advance(Duration::nanoseconds(1));
    const auto ended = coordinator.evaluate(0, at());
    EXPECT_EQ(ended.coolNow(), std::nullopt);
    EXPECT_EQ(ended.requestedProfile(), CoolingProfile::calm);
    EXPECT_EQ(ended.evaluatedDemand(), 0.4);
    EXPECT_EQ(coordinator.preference().coolNowSession, std::nullopt);
    EXPECT_EQ(coordinator.currentPreferenceRevision(), 2u);

    // The hand-back also happens in a submission that is then refused, and stays.
    ASSERT_TRUE(isAccepted(
        submit(UUID::random(), 2, CoolingIntent::beginCoolNow(CoolNowDuration::fiveMinutes), at())));
    // 301 seconds passes the five-minute deadline, so the next submission finds the session
    // already expired.
    clock.advance(Duration::seconds(301));
    const auto refused = submit(UUID::random(), 3, CoolingIntent::beginCoolNow(CoolNowDuration::tenMinutes),
                                at(monitoringOnly));
    EXPECT_EQ(rejection(refused), Rejection::notControllable);
    EXPECT_EQ(refused.controlState.coolNow(), std::nullopt);
    EXPECT_EQ(coordinator.preference().coolNowSession, std::nullopt);
    EXPECT_EQ(coordinator.currentPreferenceRevision(), 3u);
}

// A session started at instant 100 for thirty minutes has its deadline 1800 seconds later.
TEST(CoolNowSession, RemainingSecondsRoundUpAndNeverExceedTheDuration) {
    const auto session =
        CoolNowSession::starting(CoolNowDuration::thirtyMinutes, MonotonicInstant(100), CoolingProfile::calm);
    // Asked before the start, the remaining time is capped at the duration instead of exceeding
    // it.
    EXPECT_EQ(session.status(MonotonicInstant(0))->remainingSeconds(), 1800);
    // One nanosecond after the start leaves 1799.999999999 s, rounded up to 1800.
    EXPECT_EQ(session.status(MonotonicInstant(101))->remainingSeconds(), 1800);
    // Exactly one second after the start leaves exactly 1799.
    EXPECT_EQ(session.status(MonotonicInstant(100 + 1'000'000'000))->remainingSeconds(), 1799);
    // A deadline saturated at the largest instant still fits the duration.
    const auto late = CoolNowSession::starting(
        CoolNowDuration::fiveMinutes, MonotonicInstant(std::numeric_limits<std::uint64_t>::max() - 5),
        CoolingProfile::calm);
    EXPECT_EQ(late.status(MonotonicInstant(0))->remainingSeconds(), 300);
    EXPECT_EQ(late.status(late.deadline), std::nullopt);
}

// Under macOS control the phase is Apple-owned for every helper status, and the state echoes the
// status it was given.
TEST_F(IntentCoordinatorTest, ProjectsDemandReasonsPhaseAndEffectiveProfile) {
    // macOS control on a controllable machine: nothing blocks it, whatever the helper.
    for (const auto status : allHelperProvisioningStatuses) {
        const auto state = coordinator.evaluate(0, inputs(controllable, status));
        EXPECT_EQ(state.phase(), Phase::appleOwned);
        EXPECT_EQ(state.evaluatedDemand(), 0.0);
        EXPECT_EQ(state.reasonCodes(), std::vector<std::string>{"apple_system_control"});
        EXPECT_EQ(state.effectiveProfile(), CoolingProfile::appleSystem);
        EXPECT_TRUE(state.blockers().empty());
        EXPECT_EQ(state.helperStatus(), status);
    }

    // Calm becomes the requested profile at revision 1, the revision the confirmation below has to
    // match.
    ASSERT_TRUE(isAccepted(submit(UUID::random(), 0, CoolingIntent::selectProfile(CoolingProfile::calm))));
    // A profile asking for no cooling now leaves the fans to macOS without any helper blocker.
    const auto standby = coordinator.evaluate(0, inputs(controllable, Status::notRegistered, 0.0));
    EXPECT_EQ(standby.reasonCodes(), (std::vector<std::string>{"calm_reason", "policy_standby_apple_owned"}));
    EXPECT_EQ(standby.effectiveProfile(), CoolingProfile::calm);
    EXPECT_EQ(standby.phase(), Phase::appleOwned);
    EXPECT_TRUE(standby.blockers().empty());

    // Without a preview the demand is unknown.
    auto none = inputs(controllable);
    // Without previews no demand is evaluated, and the reason list holds only the not-evaluated
    // code, without calm's own reason.
    none.previews.clear();
    const auto unknown = coordinator.evaluate(0, none);
    EXPECT_EQ(unknown.evaluatedDemand(), std::nullopt);
    EXPECT_EQ(unknown.reasonCodes(), std::vector<std::string>{"policy_not_evaluated"});

    // Confirmed control of the current revision and demand: active, effective calm, no blocker.
    auto confirmed = inputs(controllable, Status::authenticated, 0.4);
    confirmed.controlFailure = CoolingControlFailureCode::ioFailure;
    confirmed.helperConfirmation = HelperControlConfirmation{
        .sessionID = SessionID(UUID::random()),
        .preferenceRevision = 1,
        .receipt = {ControlSequence::validating(4), NormalizedDemand::validating(4000),
                    ControlApplicationKind::applied},
        .leaseDeadline = MonotonicInstant(2'000'000'000)};
    const auto active = coordinator.evaluate(0, confirmed);
    EXPECT_EQ(active.phase(), Phase::active);
    EXPECT_EQ(active.effectiveProfile(), CoolingProfile::calm);
    EXPECT_TRUE(active.blockers().empty());
    EXPECT_EQ(active.lastControlFailure(), CoolingControlFailureCode::ioFailure);
    // The same confirmation for another demand proves nothing.
    auto otherDemand = confirmed;
    // Raising the calm preview to 0.5 leaves the receipt behind, so ownership is unverified and
    // macOS stays effective.
    otherDemand.previews = previews(0.5);
    const auto unconfirmed = coordinator.evaluate(0, otherDemand);
    EXPECT_EQ(unconfirmed.phase(), Phase::awaitingHelperAuthentication);
    EXPECT_EQ(unconfirmed.effectiveProfile(), CoolingProfile::appleSystem);
    EXPECT_EQ(blockerCodes(unconfirmed), std::vector{Blocker::ownershipUnverified});
}

// With balanced needing the fans, each helper status maps to one phase and one blocker, while
// demand stays 0.5 and macOS stays effective in every row.
TEST_F(IntentCoordinatorTest, PhaseAndBlockerFollowTheHelperWhenAProfileNeedsTheFans) {
    ASSERT_TRUE(
        isAccepted(submit(UUID::random(), 0, CoolingIntent::selectProfile(CoolingProfile::balanced))));
    const struct {
        Status status;
        Phase phase;
        Blocker blocker;
    } rows[] = {
        {Status::notApplicable, Phase::shadowOnly, Blocker::ownershipUnverified},
        {Status::notAvailableInBuild, Phase::shadowOnly, Blocker::helperNotAvailableInBuild},
        {Status::notRegistered, Phase::awaitingHelperRegistration, Blocker::helperNotRegistered},
        {Status::requiresApproval, Phase::awaitingHelperApproval, Blocker::helperApprovalRequired},
        {Status::approvalRevoked, Phase::faulted, Blocker::helperApprovalRevoked},
        {Status::enabledAwaitingAuthentication, Phase::awaitingHelperAuthentication,
         Blocker::helperNotAuthenticated},
        {Status::authenticated, Phase::awaitingHelperAuthentication, Blocker::ownershipUnverified},
        {Status::notFound, Phase::shadowOnly, Blocker::helperNotFound},
        {Status::faulted, Phase::faulted, Blocker::safetyFault},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(rawValue(row.status));
        const auto state = coordinator.evaluate(0, inputs(controllable, row.status));
        EXPECT_EQ(state.phase(), row.phase);
        EXPECT_EQ(blockerCodes(state), std::vector{row.blocker});
        EXPECT_EQ(state.effectiveProfile(), CoolingProfile::appleSystem);
        EXPECT_EQ(state.evaluatedDemand(), 0.5);
    }

    using Reason = CoolingCapability::MonitoringOnlyReason;
    const struct {
        CoolingCapability capability;
        Blocker blocker;
    } capabilities[] = {
        {CoolingCapability::monitoringOnly(Reason::noMatchingCertifiedCell), Blocker::noCertifiedCell},
        {CoolingCapability::monitoringOnly(Reason::fanControlNotCertifiedInBuild), Blocker::noCertifiedCell},
        {CoolingCapability::monitoringOnly(Reason::previewOS), Blocker::previewOS},
        {CoolingCapability::monitoringOnly(Reason::virtualMachine), Blocker::virtualMachine},
        {CoolingCapability::monitoringOnly(Reason::ambiguousFanTopology), Blocker::ambiguousFanTopology},
        {CoolingCapability::fanlessConfirmed("fanless"), Blocker::certifiedFanless},
    };
    // Each capability that cannot be controlled yields exactly one blocker without detail,
    // whatever the helper status.
    for (const auto& row : capabilities) {
        SCOPED_TRACE(rawValue(row.blocker));
        // Given even for macOS control.
        const auto blockers =
            CoolingControlStateProjector::blockers(row.capability, Status::authenticated, true, false);
        ASSERT_EQ(blockers.size(), 1u);
        EXPECT_EQ(blockers[0].code(), row.blocker);
        EXPECT_EQ(blockers[0].detail(), std::nullopt);
    }
}

// A stored custom selection without a profile identifier falls back to macOS control, and its
// initial state equals the one projected for macOS.
TEST(CoolingIntentCoordinator, StartsFromTheStoredProfile) {
    const CoolingIntentCoordinator customWithoutID{CoolingProfile::custom, std::nullopt, 0};
    EXPECT_EQ(customWithoutID.persistedProfile(), CoolingProfile::appleSystem);
    EXPECT_EQ(customWithoutID.latestState(),
              CoolingControlStateProjector::initialState(CoolingProfile::appleSystem, 0));

    // With an identifier the custom request survives but only in shadow, with the helper shown as
    // not available in the build, no demand evaluated yet, and the stored revision 3 kept.
    const CoolingIntentCoordinator custom{CoolingProfile::custom, savedProfileID, 3};
    EXPECT_EQ(custom.persistedCustomProfileID(), savedProfileID);
    const auto& state = custom.latestState();
    EXPECT_EQ(state.requestedProfile(), CoolingProfile::custom);
    EXPECT_EQ(state.effectiveProfile(), CoolingProfile::appleSystem);
    EXPECT_EQ(state.phase(), Phase::shadowOnly);
    EXPECT_EQ(state.helperStatus(), Status::notAvailableInBuild);
    EXPECT_EQ(state.evaluatedDemand(), std::nullopt);
    EXPECT_EQ(state.reasonCodes(), std::vector<std::string>{"policy_not_evaluated"});
    EXPECT_EQ(state.preferenceRevision(), 3u);
}

} // namespace
} // namespace orvella::cooling_intent_coordinator_tests
