// The cooling preference: what each intent does, which intents are valid and which need the fans.
#include <AgentServices/CoolingPreferenceState.hpp>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::cooling_preference_state_tests {
namespace {

// Identifier that most states in the first table remember as their custom profile, and the only
// one in the `available` set of the validity test.
const UUID remembered = *UUID::parse("6F1C2A64-0B7E-4C53-9E3A-1D2B3C4D5E6F");
// A second identifier that no starting state remembers and that the validity test never makes
// available, so intents naming it target a profile that is absent or not remembered.
const UUID other = *UUID::parse("0A0B0C0D-1111-4222-8333-444455556666");
// Every `apply` in the first table runs at this instant, so the sessions that `withCoolNow` builds
// for the expected states have the same deadline as the ones `apply` creates.
const MonotonicInstant start(5'000'000'000);

// Builds a state that requests `requested`, remembers `remembered`, and runs a five-minute
// cool-now session from `start` that returns to `returnProfile`; the revision keeps its default
// because the table loop overwrites it.
CoolingPreferenceState withCoolNow(CoolingProfile requested, CoolingProfile returnProfile) {
    CoolingPreferenceState state{.requestedProfile = requested, .requestedCustomProfileID = remembered};
    state.coolNowSession = CoolNowSession::starting(CoolNowDuration::fiveMinutes, start, returnProfile);
    return state;
}

// Each row starts from `before` at revision 41, applies one intent at `start`, and must equal
// `after` at revision 42, so every intent, even one that changes nothing else, raises the revision
// by exactly one.
TEST(CoolingPreferenceState, AppliesEachIntentAndRaisesTheRevision) {
    // Expected session for the last row: `beginCoolNow` takes its return profile from the profile
    // requested before it, which is custom there.
    const CoolNowSession running =
        CoolNowSession::starting(CoolNowDuration::fiveMinutes, start, CoolingProfile::custom);
    // Rows hold whole states rather than field deltas, so any field an intent touches unexpectedly
    // shows up as an inequality.
    const struct Row {
        const char* name;
        CoolingPreferenceState before;
        CoolingIntent intent;
        CoolingPreferenceState after; // revision left out: always one more
    } rows[] = {
        {"select keeps the custom identifier and moves the return profile",
         withCoolNow(CoolingProfile::custom, CoolingProfile::custom),
         CoolingIntent::selectProfile(CoolingProfile::calm),
         withCoolNow(CoolingProfile::calm, CoolingProfile::calm)},
        {"save custom selects it",
         {.requestedProfile = CoolingProfile::calm},
         CoolingIntent::saveCustomProfile(CustomCoolingProfile::starter(other, "Night")),
         {.requestedProfile = CoolingProfile::custom, .requestedCustomProfileID = other}},
        {"select custom", withCoolNow(CoolingProfile::aggressive, CoolingProfile::aggressive),
         CoolingIntent::selectCustomProfile(other),
         [] {
             // Selecting a custom profile requests custom, replaces the remembered identifier with
             // `other`, and moves the running session's return profile to custom while keeping its
             // deadline.
             auto state = withCoolNow(CoolingProfile::custom, CoolingProfile::custom);
             state.requestedCustomProfileID = other;
             return state;
         }()},
        {"delete the remembered profile while calm is requested",
         withCoolNow(CoolingProfile::calm, CoolingProfile::calm),
         CoolingIntent::deleteCustomProfile(remembered),
         [] {
             // Deleting the remembered profile clears the identifier and the expected requested
             // profile becomes balanced even though calm was requested; the session's return
             // profile stays calm because it was not custom.
             auto state = withCoolNow(CoolingProfile::balanced, CoolingProfile::calm);
             state.requestedCustomProfileID.reset();
             return state;
         }()},
        {"delete the remembered profile moves a custom return profile to balanced",
         withCoolNow(CoolingProfile::custom, CoolingProfile::custom),
         CoolingIntent::deleteCustomProfile(remembered),
         [] {
             // With custom both requested and set as the return profile, deleting the remembered
             // profile moves both to balanced.
             auto state = withCoolNow(CoolingProfile::balanced, CoolingProfile::balanced);
             state.requestedCustomProfileID.reset();
             return state;
         }()},
        {"delete another profile changes nothing",
         withCoolNow(CoolingProfile::custom, CoolingProfile::custom),
         CoolingIntent::deleteCustomProfile(other),
         withCoolNow(CoolingProfile::custom, CoolingProfile::custom)},
        {"stop cool now",
         withCoolNow(CoolingProfile::calm, CoolingProfile::calm),
         CoolingIntent::stopCoolNow(),
         {.requestedProfile = CoolingProfile::calm, .requestedCustomProfileID = remembered}},
        {"return to the system",
         withCoolNow(CoolingProfile::custom, CoolingProfile::custom),
         CoolingIntent::returnToAppleSystem(),
         {.requestedProfile = CoolingProfile::appleSystem, .requestedCustomProfileID = remembered}},
        {"stop monitoring",
         withCoolNow(CoolingProfile::calm, CoolingProfile::calm),
         CoolingIntent::stopMonitoringAndRestore(),
         {.requestedProfile = CoolingProfile::appleSystem, .requestedCustomProfileID = remembered}},
        {"begin cool now returns to the requested profile",
         {.requestedProfile = CoolingProfile::custom, .requestedCustomProfileID = remembered},
         CoolingIntent::beginCoolNow(CoolNowDuration::fiveMinutes),
         {.requestedProfile = CoolingProfile::custom,
          .requestedCustomProfileID = remembered,
          .coolNowSession = running}},
    };
    // `SCOPED_TRACE` attaches the row name to any failure inside this iteration.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CoolingPreferenceState state = row.before;
        // Both sides are pinned to a known revision, so the equality checks the increment and
        // every other field at once.
        state.preferenceRevision = 41;
        state.apply(row.intent, start);
        CoolingPreferenceState expected = row.after;
        expected.preferenceRevision = 42;
        EXPECT_EQ(state, expected);
    }
}

// Checks the deadline arithmetic, that a second request replaces the running session, and that the
// deadline saturates instead of wrapping.
TEST(CoolingPreferenceState, CoolNowEndsAfterItsDurationAndANewRequestReplacesTheRunningOne) {
    CoolingPreferenceState state{.requestedProfile = CoolingProfile::calm};
    state.apply(CoolingIntent::beginCoolNow(CoolNowDuration::thirtyMinutes), start);
    ASSERT_TRUE(state.coolNowSession);
    // Thirty minutes adds 1'800'000'000'000 raw units (30 × 60 × 10^9), so instants count
    // nanoseconds; starting at 5'000'000'000 gives a deadline of 1'805'000'000'000.
    EXPECT_EQ(state.coolNowSession->deadline, MonotonicInstant(start.rawValue() + 1'800'000'000'000));
    // Beginning cool now records the requested profile as the return profile and leaves
    // `requestedProfile` unchanged.
    EXPECT_EQ(state.coolNowSession->returnProfile, CoolingProfile::calm);
    EXPECT_EQ(state.requestedProfile, CoolingProfile::calm);

    const MonotonicInstant later(9'000'000'000);
    // The new ten-minute session is measured from `later`, giving 9'000'000'000 + 600'000'000'000;
    // its return profile is still calm.
    state.apply(CoolingIntent::beginCoolNow(CoolNowDuration::tenMinutes), later);
    EXPECT_EQ(state.coolNowSession,
              (CoolNowSession{CoolNowDuration::tenMinutes,
                              MonotonicInstant(later.rawValue() + 600'000'000'000), CoolingProfile::calm}));

    // Adding thirty minutes to max − 5 would overflow 64 bits, so the expected deadline is clamped
    // at the maximum.
    const MonotonicInstant nearTheEnd(std::numeric_limits<std::uint64_t>::max() - 5);
    state.apply(CoolingIntent::beginCoolNow(CoolNowDuration::thirtyMinutes), nearTheEnd);
    EXPECT_EQ(state.coolNowSession->deadline, MonotonicInstant(std::numeric_limits<std::uint64_t>::max()));
}

// The revision counter wraps from the maximum to zero rather than saturating, even for an intent
// that changes nothing else.
TEST(CoolingPreferenceState, TheRevisionWrapsToZero) {
    CoolingPreferenceState state{.preferenceRevision = std::numeric_limits<std::uint64_t>::max()};
    state.apply(CoolingIntent::stopCoolNow(), start);
    EXPECT_EQ(state.preferenceRevision, 0u);
}

// Validity depends on the intent, the remembered identifier and the set of identifiers that will
// exist; only `remembered` is available here.
TEST(CoolingPreferenceState, ACustomIntentIsValidOnlyWhenItsProfileWillExist) {
    const std::unordered_set<UUID> available{remembered};
    // Three starting points: remembering an available profile, remembering nothing, and
    // remembering one that is not available.
    const CoolingPreferenceState rememberedState{.requestedCustomProfileID = remembered};
    const CoolingPreferenceState forgottenState{};
    const CoolingPreferenceState missingState{.requestedCustomProfileID = other};
    const struct Row {
        const char* name;
        // Rows keep references to the three states above, which outlive the table because they are
        // locals of the same test.
        const CoolingPreferenceState& state;
        CoolingIntent intent;
        bool valid;
    } rows[] = {
        {"a built-in profile", forgottenState, CoolingIntent::selectProfile(CoolingProfile::calm), true},
        {"custom, remembered and available", rememberedState,
         CoolingIntent::selectProfile(CoolingProfile::custom), true},
        {"custom, nothing remembered", forgottenState, CoolingIntent::selectProfile(CoolingProfile::custom),
         false},
        {"custom, remembered profile gone", missingState,
         CoolingIntent::selectProfile(CoolingProfile::custom), false},
        {"save an available profile", forgottenState,
         CoolingIntent::saveCustomProfile(CustomCoolingProfile::starter(remembered, "A")), true},
        {"save a profile that will not exist", forgottenState,
         CoolingIntent::saveCustomProfile(CustomCoolingProfile::starter(other, "B")), false},
        {"select an available profile", forgottenState, CoolingIntent::selectCustomProfile(remembered), true},
        {"select a missing profile", rememberedState, CoolingIntent::selectCustomProfile(other), false},
        {"delete a missing profile", rememberedState, CoolingIntent::deleteCustomProfile(other), false},
        {"cool now", forgottenState, CoolingIntent::beginCoolNow(CoolNowDuration::fiveMinutes), true},
        {"stop monitoring", forgottenState, CoolingIntent::stopMonitoringAndRestore(), true},
    };
    // Each row is checked independently, and its name is appended to the failure message.
    for (const Row& row : rows) {
        EXPECT_EQ(row.state.customIntentIsValid(row.intent, available), row.valid) << row.name;
    }
}

// `requiresFans` is static: it judges the intent alone, with no state.
TEST(CoolingPreferenceState, OnlyIntentsThatAskForCoolingNeedTheFans) {
    const struct Row {
        CoolingIntent intent;
        bool needsFans;
    } rows[] = {
        {CoolingIntent::selectProfile(CoolingProfile::appleSystem), false},
        {CoolingIntent::selectProfile(CoolingProfile::calm), true},
        {CoolingIntent::selectProfile(CoolingProfile::systemMaximum), true},
        {CoolingIntent::saveCustomProfile(CustomCoolingProfile::starter(other, "A")), true},
        {CoolingIntent::selectCustomProfile(other), true},
        {CoolingIntent::beginCoolNow(CoolNowDuration::fiveMinutes), true},
        {CoolingIntent::deleteCustomProfile(other), false},
        {CoolingIntent::stopCoolNow(), false},
        {CoolingIntent::returnToAppleSystem(), false},
        {CoolingIntent::stopMonitoringAndRestore(), false},
    };
    // Rows carry no names, so the index identifies a failing row.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(CoolingPreferenceState::requiresFans(rows[i].intent), rows[i].needsFans) << "row " << i;
    }
}

} // namespace
} // namespace orvella::cooling_preference_state_tests
