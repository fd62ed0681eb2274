/*
 * Tests the core value types on their own, with no engine, clock or adapter. It covers the ordered
 * state enum and its raw-string round trip, and how each restoration result maps to a next state,
 * a code and a completion flag. It also covers how the lease policy clamps requests, the overflow
 * and expiry rules of the deadline calculator, and the replay rule an active session applies to
 * incoming updates. Most tests are table-driven, so a new case is one more row.
 */
#include <HelperSafetyCore/ActiveControlSession.hpp>
#include <HelperSafetyCore/ControlLeasePolicy.hpp>
#include <HelperSafetyCore/HelperSafetyState.hpp>
#include <HelperSafetyCore/LeaseDeadlineCalculator.hpp>
#include <HelperSafetyCore/RestorationCode.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvella::helper_safety_value_tests {
namespace {

// Wraps validatingNanoseconds so the tables below can be written as plain integers.
LeaseDuration nanoseconds(std::uint64_t value) {
    return LeaseDuration::validatingNanoseconds(value);
}

// A 32-byte digest with every byte set to fill. Different fills give digests that compare unequal,
// which the replay test uses to vary one field at a time.
ReasonDigest digest(std::uint8_t fill) {
    std::vector<std::uint8_t> bytes(32, fill);
    return ReasonDigest::validating(bytes);
}

const SessionID sessionA{*UUID::parse("00112233-4455-6677-8899-AABBCCDDEEFF")};

// Pins both the underlying integer, which must equal the position in allHelperSafetyStates, and
// the exact spelling. Parsing is case- and whitespace-sensitive, so "Arming" and "arming " do not
// parse.
TEST(HelperSafetyStateTest, RawValuesAreTheExactCaseNamesInOrder) {
    const std::vector<std::string> names{
        "appleOwned",    "recoveryRequired", "sessionReserved",       "arming",
        "appControlled", "restoringApple",   "recoveryRecordPending", "hardwareFault"};
    ASSERT_EQ(allHelperSafetyStates.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(allHelperSafetyStates[i]), i);
        EXPECT_EQ(rawValue(allHelperSafetyStates[i]), names[i]);
        EXPECT_EQ(helperSafetyStateFromRaw(names[i]), allHelperSafetyStates[i]);
    }
    for (const char* other : {"Arming", "", "arming ", "hardware_fault"}) {
        EXPECT_EQ(helperSafetyStateFromRaw(other), std::nullopt) << other;
    }
}

TEST(HelperSafetyStateTest, EveryRestorationOutcomeLeadsToItsState) {
    struct Row {
        RestorationResult result;
        HelperSafetyState state;
        std::string code;
        bool complete;
    };
    // Only notRequired and the plain verified result are complete, and both lead to the same
    // state. A verified result whose record is pending leads to recoveryRecordPending. Both fault
    // kinds lead to hardwareFault, with the fault name appended to the code.
    const std::vector<Row> rows{
        {RestorationResult::notRequired(), HelperSafetyState::appleOwned, "not_required", true},
        {RestorationResult::appleOwnershipVerified(), HelperSafetyState::appleOwned,
         "apple_ownership_verified", true},
        {RestorationResult::appleOwnershipVerifiedRecordPending(), HelperSafetyState::recoveryRecordPending,
         "apple_ownership_verified_record_pending", false},
        {RestorationResult::hardwareFault(RestorationFault::adapterFailure), HelperSafetyState::hardwareFault,
         "hardware_fault_adapterFailure", false},
        {RestorationResult::hardwareFault(RestorationFault::appleOwnershipUnverified),
         HelperSafetyState::hardwareFault, "hardware_fault_appleOwnershipUnverified", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(stateAfterRestoration(row.result), row.state) << row.code;
        EXPECT_EQ(restorationCode(row.result), row.code);
        EXPECT_EQ(restorationIsComplete(row.result), row.complete) << row.code;
    }
}

TEST(ControlLeasePolicyTest, RequestsAreClampedIntoTheRange) {
    const ControlLeasePolicy policy = ControlLeasePolicy::helper();
    // The helper policy spans 2 s to 50.4 s, written in nanoseconds.
    EXPECT_EQ(policy, (ControlLeasePolicy{nanoseconds(2'000'000'000), nanoseconds(50'400'000'000)}));
    // Each row is requested then granted. Anything below 2 s is raised to 2 s, anything above 50.4
    // s up to UINT64_MAX is lowered to 50.4 s, and values in range, both ends included, pass
    // unchanged.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> rows{
        {1, 2'000'000'000},
        {1'999'999'999, 2'000'000'000},
        {2'000'000'000, 2'000'000'000},
        {10'000'000'000, 10'000'000'000},
        {50'400'000'000, 50'400'000'000},
        {60'000'000'000, 50'400'000'000},
        {UINT64_MAX, 50'400'000'000},
    };
    for (const auto& [requested, granted] : rows) {
        EXPECT_EQ(policy.grantedDuration(nanoseconds(requested)).rawValue(), granted) << requested;
    }
}

TEST(ControlLeasePolicyTest, MaximumBelowMinimumIsRefused) {
    // Equal ends are allowed; the policy then grants that single value for any request, here 1 ns
    // becoming 5 s.
    const ControlLeasePolicy equal{nanoseconds(5'000'000'000), nanoseconds(5'000'000'000)};
    EXPECT_EQ(equal.grantedDuration(nanoseconds(1)).rawValue(), 5'000'000'000u);
    try {
        // A maximum below the minimum is caught in the constructor, which throws
        // ControlLeasePolicyError with invalidRange.
        ControlLeasePolicy{nanoseconds(5'000'000'000), nanoseconds(4'000'000'000)};
        FAIL() << "accepted an inverted range";
    } catch (const ControlLeasePolicyError& error) {
        EXPECT_EQ(error.errorCase(), ControlLeasePolicyError::invalidRange);
    }
}

TEST(LeaseDeadlineCalculatorTest, DeadlinesRefuseOverflowAndExpireAtTheirInstant) {
    const LeaseDeadlineCalculator calculator;
    // 10 + 5 gives 15. Starting at UINT64_MAX - 5, adding 5 lands exactly on UINT64_MAX and is
    // allowed, while adding 6 would wrap and gives nullopt.
    EXPECT_EQ(calculator.deadline(MonotonicInstant{10}, nanoseconds(5)), MonotonicInstant{15});
    EXPECT_EQ(calculator.deadline(MonotonicInstant{UINT64_MAX - 5}, nanoseconds(5)),
              MonotonicInstant{UINT64_MAX});
    EXPECT_EQ(calculator.deadline(MonotonicInstant{UINT64_MAX - 5}, nanoseconds(6)), std::nullopt);
    EXPECT_EQ(calculator.deadline(MonotonicInstant{UINT64_MAX}, nanoseconds(1)), std::nullopt);

    // The first argument is the deadline, and expiry is inclusive. With deadline 15, now 14 is
    // still live and now 15 has already expired.
    EXPECT_FALSE(calculator.hasExpired(MonotonicInstant{15}, MonotonicInstant{14}));
    EXPECT_TRUE(calculator.hasExpired(MonotonicInstant{15}, MonotonicInstant{15}));
    EXPECT_TRUE(calculator.hasExpired(MonotonicInstant{15}, MonotonicInstant{16}));
}

TEST(ActiveControlSessionTest, ReplayRuleAgainstTheLastAcceptedUpdate) {
    const ControlUpdateRequest last{.sessionID = sessionA,
                                    .sequence = ControlSequence::validating(4),
                                    .demand = NormalizedDemand::validating(5000),
                                    .reasonDigest = digest(7)};
    const ControlApplicationReceipt receipt{.sequence = last.sequence,
                                            .demand = last.demand,
                                            .kind = ControlApplicationKind::raisedToSafetyFloor};
    const AcquireSessionRequest acquisition{.requestID = RequestID{UUID{}},
                                            .clientInstanceID = ClientInstanceID{UUID{}},
                                            .requestedLease = nanoseconds(10)};
    // lastAccepted starts empty, so any sequence is treated as fresh until an update has been
    // accepted.
    ActiveControlSession session{.acquisition = acquisition,
                                 .grant = {.sessionID = sessionA, .grantedLease = nanoseconds(10)},
                                 .deadline = MonotonicInstant{100},
                                 .lastAccepted = std::nullopt};

    // Builds a request that differs from last only in sequence, demand and digest, keeping last's
    // session.
    auto with = [&](std::uint64_t sequence, std::uint16_t demand, std::uint8_t digestFill) {
        ControlUpdateRequest request = last;
        request.sequence = ControlSequence::validating(sequence);
        request.demand = NormalizedDemand::validating(demand);
        request.reasonDigest = digest(digestFill);
        return request;
    };
    EXPECT_EQ(session.replayResult(with(7, 1, 1)), std::nullopt) << "nothing accepted yet: fresh";

    session.lastAccepted = AcceptedControlUpdate{.request = last, .receipt = receipt};
    const UpdateControlResult stale = UpdateControlResult::rejected(UpdateControlRejection::staleSequence);
    const UpdateControlResult collision =
        UpdateControlResult::rejected(UpdateControlRejection::sequenceCollision);
    // The last accepted update is sequence 4, demand 5000, digest fill 7. A lower sequence is
    // stale. Sequence 4 with identical demand and digest is a duplicate that returns the stored
    // receipt, and sequence 4 with any field changed is a collision. Any higher sequence is fresh,
    // whatever its contents.
    EXPECT_EQ(session.replayResult(with(3, 5000, 7)), stale);
    EXPECT_EQ(session.replayResult(with(4, 5000, 7)), UpdateControlResult::duplicate(receipt));
    EXPECT_EQ(session.replayResult(with(4, 5001, 7)), collision);
    EXPECT_EQ(session.replayResult(with(4, 5000, 8)), collision);
    EXPECT_EQ(session.replayResult(with(5, 5000, 7)), std::nullopt);
    EXPECT_EQ(session.replayResult(with(9, 0, 0)), std::nullopt);

    // Same sequence and payload under another session ID is a collision rather than a duplicate,
    // so the session is part of the match.
    ControlUpdateRequest otherSession = last;
    otherSession.sessionID = SessionID{UUID{}};
    EXPECT_EQ(session.replayResult(otherSession), collision);
}

} // namespace
} // namespace orvella::helper_safety_value_tests
