// The control records: frame digests, confirmations, receipts, lease deadlines, phases and failure codes.
#include <AgentServices/AgentControlDirective.hpp>
#include <AgentServices/AgentControlLoopFailure.hpp>
#include <AgentServices/AgentControlLoopPhase.hpp>
#include <AgentServices/AgentControlLoopState.hpp>
#include <AgentServices/ConservativeLeaseDeadline.hpp>
#include <AgentServices/ControlReceiptValidator.hpp>
#include <AgentServices/HelperControlConfirmation.hpp>
#include <AgentServices/UUIDControlRequestIDGenerator.hpp>
#include <cctype>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace orvella::control_records_tests {
namespace {

std::string hex(const ReasonDigest& digest) {
    std::string out;
    for (const std::uint8_t byte : digest.bytes()) {
        out += "0123456789abcdef"[byte >> 4];
        out += "0123456789abcdef"[byte & 15];
    }
    return out;
}

ReasonDigest digestOf(const std::vector<std::string>& codes) {
    return AgentControlFrame(7, NormalizedDemand::zero, codes).reasonDigest();
}

TEST(AgentControlFrame, DigestsTheFirstSixteenCodesCutTo120CharactersAndJoinedByNul) {
    const AgentControlFrame frame(42, *NormalizedDemand::make(1234),
                                  std::vector<std::string>{"temperature_profile", "heat_debt"});
    EXPECT_EQ(frame.preferenceRevision(), 42u);
    EXPECT_EQ(frame.demand().rawValue(), 1234);
    EXPECT_EQ(hex(frame.reasonDigest()), "aae22f0857603a9cf313e35ed34fc242d20106d8822b7fb3d0a25cc53456f86b");
    EXPECT_EQ(hex(digestOf({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    std::vector<std::string> sixteen(16, "code");
    auto seventeen = sixteen;
    seventeen.push_back("ignored");
    EXPECT_EQ(digestOf(sixteen), digestOf(seventeen));
    const std::string long120(120, 'x');
    EXPECT_EQ(digestOf({long120}), digestOf({long120 + "tail"}));
    EXPECT_NE(digestOf({long120}), digestOf({long120.substr(1)}));
    EXPECT_EQ(digestOf({"x", "y"}), digestOf({std::string("x\0y", 3)}));

    // 120 characters of two or three bytes each are kept whole: the cut counts characters.
    std::string accented;
    for (int i = 0; i < 120; ++i) {
        accented += "e\xCC\x81"; // e + combining acute: one character
    }
    EXPECT_NE(digestOf({accented}), digestOf({accented.substr(0, accented.size() - 3)}));
    EXPECT_EQ(digestOf({accented}), digestOf({accented + "more"}));
}

TEST(AgentControlFrame, EqualFramesHaveEqualFieldsAndDigests) {
    const std::vector<std::string> codes{"comfort_engagement"};
    EXPECT_EQ(AgentControlFrame(1, NormalizedDemand::maximum, codes),
              AgentControlFrame(1, NormalizedDemand::maximum, codes));
    EXPECT_NE(AgentControlFrame(1, NormalizedDemand::maximum, codes),
              AgentControlFrame(2, NormalizedDemand::maximum, codes));
    EXPECT_NE(AgentControlFrame(1, NormalizedDemand::maximum, codes),
              AgentControlFrame(1, NormalizedDemand::maximum, std::vector<std::string>{"comfort_epsilon"}));
    EXPECT_EQ(AgentControlDirective::apply(AgentControlFrame(1, NormalizedDemand::zero, codes)),
              AgentControlDirective::apply(AgentControlFrame(1, NormalizedDemand::zero, codes)));
    EXPECT_NE(AgentControlDirective::ineligible(), AgentControlDirective::appleSystem());
}

HelperControlConfirmation confirmationOf(std::uint16_t demand,
                                         ControlApplicationKind kind = ControlApplicationKind::applied) {
    return HelperControlConfirmation{
        .sessionID = SessionID(UUID::random()),
        .preferenceRevision = 5,
        .receipt = {ControlSequence::validating(3), NormalizedDemand::validating(demand), kind},
        .leaseDeadline = MonotonicInstant(1'000),
    };
}

TEST(HelperControlConfirmation, ConfirmsOnlyTheSameRevisionAndDemandWithinTheLease) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const MonotonicInstant before(999);
    const struct Row {
        std::uint16_t receiptDemand;
        std::uint64_t revision;
        std::optional<double> evaluated;
        MonotonicInstant at;
        bool confirms;
    } rows[] = {
        {1235, 5, 0.12345, before, true},
        {0, 5, 0.00004, before, true},
        {0, 5, -0.5, before, true},
        {10000, 5, 1.7, before, true},
        {10000, 5, 0.99995, before, true},
        {9999, 5, 0.99995, before, false},
        {5000, 5, 0.5, MonotonicInstant(1'000), false}, // at the deadline
        {5000, 5, 0.5, MonotonicInstant(0), true},
        {5000, 6, 0.5, before, false},
        {0, 5, std::nullopt, before, false},
        {10000, 5, infinity, before, false},
        {0, 5, -infinity, before, false},
        {0, 5, std::nan(""), before, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(confirmationOf(row.receiptDemand).confirms(row.revision, row.evaluated, row.at),
                  row.confirms)
            << row.receiptDemand << " / " << (row.evaluated ? std::to_string(*row.evaluated) : "none")
            << " rev " << row.revision << " at " << row.at.rawValue();
    }
    EXPECT_TRUE(confirmationOf(5000, ControlApplicationKind::raisedToSafetyFloor).confirms(5, 0.5, before));
}

TEST(ControlReceiptValidator, MatchesSequenceAndDemandWhateverTheKind) {
    const ControlUpdateRequest request{SessionID(UUID::random()), ControlSequence::validating(4),
                                       NormalizedDemand::validating(6000), ReasonDigest::ofReasonCodes({})};
    const ControlReceiptValidator validator;
    EXPECT_TRUE(
        validator.matches({request.sequence, request.demand, ControlApplicationKind::applied}, request));
    EXPECT_TRUE(validator.matches(
        {request.sequence, request.demand, ControlApplicationKind::raisedToSafetyFloor}, request));
    EXPECT_FALSE(validator.matches(
        {ControlSequence::validating(5), request.demand, ControlApplicationKind::applied}, request));
    EXPECT_FALSE(validator.matches(
        {request.sequence, NormalizedDemand::maximum, ControlApplicationKind::applied}, request));
}

TEST(ConservativeLeaseDeadline, AddsTheLeaseToTheRequestStartUnlessItOverflows) {
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    const ConservativeLeaseDeadline calculator;
    const LeaseDuration lease = LeaseDuration::validatingNanoseconds(50'400'000'000);
    EXPECT_EQ(calculator.deadline(MonotonicInstant(1'000), lease), MonotonicInstant(50'400'001'000));
    EXPECT_EQ(calculator.deadline(MonotonicInstant(largest - 50'400'000'000), lease),
              MonotonicInstant(largest));
    EXPECT_EQ(calculator.deadline(MonotonicInstant(largest - 50'399'999'999), lease), std::nullopt);
    EXPECT_EQ(calculator.deadline(MonotonicInstant(largest), LeaseDuration::validatingNanoseconds(1)),
              std::nullopt);
}

TEST(AgentControlLoopPhase, RawValuesAreTheCaseNamesExactly) {
    for (const AgentControlLoopPhase phase : allAgentControlLoopPhases) {
        EXPECT_EQ(agentControlLoopPhaseFromRawValue(rawValue(phase)), phase);
    }
    EXPECT_EQ(rawValue(AgentControlLoopPhase::reconnectRequired), "reconnectRequired");
    EXPECT_EQ(agentControlLoopPhaseFromRawValue("Active"), std::nullopt);
    EXPECT_EQ(agentControlLoopPhaseFromRawValue(""), std::nullopt);
}

TEST(AgentControlLoopFailure, ShowsAFailureCodeOnlyForApplyFailuresAndUnverifiedRestoration) {
    for (const ControlApplyFailureReason reason : allControlApplyFailureReasons) {
        const auto code = coolingControlFailureCode(AgentControlLoopFailure::controlApplyFailed(reason));
        ASSERT_TRUE(code) << rawValue(reason);
        // The helper's reasons and the user-visible codes share their names.
        std::string expected;
        bool upper = false;
        for (const char c : rawValue(*code)) {
            if (c == '_') {
                upper = true;
            } else {
                expected += upper ? static_cast<char>(std::toupper(c)) : c;
                upper = false;
            }
        }
        EXPECT_EQ(expected, rawValue(reason));
    }
    EXPECT_EQ(coolingControlFailureCode(
                  AgentControlLoopFailure::restorationFault(RestorationFault::appleOwnershipUnverified)),
              CoolingControlFailureCode::restorationNotConfirmed);
    EXPECT_EQ(coolingControlFailureCode(
                  AgentControlLoopFailure::restorationFault(RestorationFault::adapterFailure)),
              std::nullopt);
    const AgentControlLoopFailure silent[] = {
        AgentControlLoopFailure::acquisitionRejected(SessionAcquisitionRejection::sessionAlreadyActive),
        AgentControlLoopFailure::updateRejected(UpdateControlRejection::wrongSession),
        AgentControlLoopFailure::restoreRejected(RestoreRequestRejection::operationInProgress),
        AgentControlLoopFailure::releaseRejected(ReleaseSessionRejection::noActiveSession),
        AgentControlLoopFailure::leaseExpired(),
        AgentControlLoopFailure::receiptMismatch(),
        AgentControlLoopFailure::unexpectedClientFailure(),
    };
    for (const auto& failure : silent) {
        EXPECT_EQ(coolingControlFailureCode(failure), std::nullopt);
    }
    EXPECT_EQ(coolingControlFailureCode(std::optional<AgentControlLoopFailure>()), std::nullopt);
}

TEST(AgentControlLoopFailure, EqualWhenTheCaseAndPayloadAreEqual) {
    EXPECT_EQ(AgentControlLoopFailure::leaseExpired(), AgentControlLoopFailure::leaseExpired());
    EXPECT_NE(AgentControlLoopFailure::leaseExpired(), AgentControlLoopFailure::sequenceExhausted());
    EXPECT_NE(AgentControlLoopFailure::updateRejected(UpdateControlRejection::staleSequence),
              AgentControlLoopFailure::updateRejected(UpdateControlRejection::wrongSession));
    EXPECT_NE(AgentControlLoopFailure::restoreRejected(RestoreRequestRejection::operationInProgress),
              AgentControlLoopFailure::operationInProgress());
}

TEST(AgentControlSession, StartsAtSequenceOneWithoutConfirmationAndTheLoopStartsIdle) {
    const SessionID id(UUID::random());
    const AgentControlSession session = AgentControlSession::granted(id, MonotonicInstant(77));
    EXPECT_EQ(session.nextSequence, ControlSequence::make(1));
    EXPECT_EQ(session.confirmation, std::nullopt);
    EXPECT_EQ(AgentControlLoopState{}, AgentControlLoopState::idle());
    EXPECT_NE(AgentControlLoopState::session(session), AgentControlLoopState::reconnectRequired());
}

TEST(UUIDControlRequestIDGenerator, DrawsAFreshIdentifierEachTime) {
    UUIDControlRequestIDGenerator generator;
    EXPECT_NE(generator.makeRequestID(), generator.makeRequestID());
}

} // namespace
} // namespace orvella::control_records_tests
