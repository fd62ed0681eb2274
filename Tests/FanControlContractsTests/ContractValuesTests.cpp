/*
 * Checks the contract value types at their edges: ControlSequence and LeaseDuration refuse only
 * zero, NormalizedDemand takes 0 to 10000, a fraction maps onto that range, ReasonDigest holds
 * exactly 32 bytes, and the shared timing budget keeps fixed values. Each type offers make, which
 * answers an empty optional for a refused value, and validating, which throws an error value that
 * compares equal by its case and, where it has one, the refused input. Both paths are exercised
 * with the same inputs, so they cannot drift apart unnoticed.
 */
#include <FanControlContracts/ControlSequence.hpp>
#include <FanControlContracts/LeaseDuration.hpp>
#include <FanControlContracts/Mac165ControlTimingBudget.hpp>
#include <FanControlContracts/NormalizedDemand.hpp>
#include <FanControlContracts/ReasonDigest.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace orvella::contract_values_tests {
namespace {

// Highest raw value, used to show that the upper end is kept as given rather than wrapped or
// clamped.
constexpr std::uint64_t uint64Max = std::numeric_limits<std::uint64_t>::max();

TEST(ControlSequenceTest, ZeroIsRefusedAndEveryOtherValueKept) {
    EXPECT_FALSE(ControlSequence::make(0).has_value());
    EXPECT_FALSE(LeaseDuration::make(0).has_value());
    // validating throws instead of returning empty; FAIL runs only when no exception left the
    // call.
    try {
        ControlSequence::validating(0);
        FAIL() << "sequence 0 accepted";
    } catch (const ControlSequenceError& error) {
        EXPECT_EQ(error, ControlSequenceError{ControlSequenceError::zeroIsInvalid});
    }
    try {
        LeaseDuration::validatingNanoseconds(0);
        FAIL() << "lease 0 accepted";
    } catch (const LeaseDurationError& error) {
        EXPECT_EQ(error, LeaseDurationError{LeaseDurationError::zeroIsInvalid});
    }
    // 1 and the uint64 maximum are the two ends of the accepted range, and both must come back
    // unchanged from make and from validating.
    for (const std::uint64_t raw : {std::uint64_t{1}, uint64Max}) {
        EXPECT_EQ(ControlSequence::make(raw)->rawValue(), raw);
        EXPECT_EQ(ControlSequence::validating(raw).rawValue(), raw);
        EXPECT_EQ(LeaseDuration::make(raw)->rawValue(), raw);
        EXPECT_EQ(LeaseDuration::validatingNanoseconds(raw).rawValue(), raw);
    }
    EXPECT_LT(ControlSequence::validating(1), ControlSequence::validating(2));
    // 1 << 20 is the int 1048576, widened to uint64; the ordering follows the raw nanoseconds.
    EXPECT_LT(LeaseDuration::validatingNanoseconds(1 << 20), LeaseDuration::validatingNanoseconds(uint64Max));
}

TEST(NormalizedDemandTest, AcceptsUpToTenThousandWithoutClamping) {
    EXPECT_EQ(NormalizedDemand::validating(10000), NormalizedDemand::maximum);
    EXPECT_EQ(NormalizedDemand::make(0), NormalizedDemand::zero);
    EXPECT_LT(NormalizedDemand::zero, NormalizedDemand::maximum);
    // 10001 is the first refused value and 65535 the largest a uint16 holds, so no input above
    // 10000 is quietly clamped.
    for (const std::uint16_t raw : {std::uint16_t{10001}, std::uint16_t{65535}}) {
        EXPECT_FALSE(NormalizedDemand::make(raw).has_value());
        try {
            NormalizedDemand::validating(raw);
            FAIL() << raw << " accepted";
        } catch (const NormalizedDemandError& error) {
            EXPECT_EQ(error, (NormalizedDemandError{NormalizedDemandError::outOfRange, raw}));
        }
    }
    // The refused raw value takes part in error equality, so two errors of the same case differ
    // when their inputs do.
    EXPECT_NE((NormalizedDemandError{NormalizedDemandError::outOfRange, 10001}),
              (NormalizedDemandError{NormalizedDemandError::outOfRange, 10002}));
}

TEST(NormalizedDemandTest, FractionRoundsHalvesAwayFromZeroAndRefusesNonFinite) {
    struct Case {
        double fraction;
        std::uint16_t expected;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // The scale is 10000 per whole fraction: 0.5 gives 5000, 0.00025 gives 2.5 and rounds up to 3,
    // and 0.12344 gives 1234.4 and rounds down to 1234. Above 1.0 the result stops at 10000, while
    // negatives, NaN and both infinities give 0 instead of throwing.
    for (const Case& c : std::vector<Case>{{0.5, 5000},
                                           {0.00025, 3},
                                           {0.12344, 1234},
                                           {1.0, 10000},
                                           {1.7, 10000},
                                           {0.0, 0},
                                           {-0.0, 0},
                                           {-0.2, 0},
                                           {std::nan(""), 0},
                                           {infinity, 0},
                                           {-infinity, 0}}) {
        EXPECT_EQ(normalizedDemandFromFraction(c.fraction).rawValue(), c.expected) << c.fraction;
    }
}

TEST(ReasonDigestTest, KeepsExactlyThirtyTwoBytes) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{31}, std::size_t{33}}) {
        // Empty, one short and one long input all fail, and the error carries the byte count as a
        // signed 64-bit value.
        const std::vector<std::uint8_t> bytes(count, 0xAB);
        try {
            ReasonDigest::validating(bytes);
            FAIL() << count << " bytes accepted";
        } catch (const ReasonDigestError& error) {
            EXPECT_EQ(error, (ReasonDigestError{ReasonDigestError::invalidByteCount,
                                                static_cast<std::int64_t>(count)}));
        }
    }
    std::vector<std::uint8_t> bytes(32);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // i * 7 reaches 217 at i = 31, so every byte is distinct and none wraps.
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    const auto digest = ReasonDigest::validating(bytes);
    // The digest keeps the bytes in their order, not merely their count.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), digest.bytes().begin(), digest.bytes().end()));

    const auto same = ReasonDigest::validating(bytes);
    // Flipping the low bit of the last byte shows that equality reaches the final position.
    bytes[31] ^= 1;
    const auto other = ReasonDigest::validating(bytes);
    EXPECT_EQ(digest, same);
    // Equal digests must hash alike so they can serve as keys in unordered containers.
    EXPECT_EQ(std::hash<ReasonDigest>{}(digest), std::hash<ReasonDigest>{}(same));
    EXPECT_NE(digest, other);
}

// The pinned values also add up: 10.4 s + 28 s + 2 s = 40.4 s for the initial apply. Adding 5 s of
// restore wait gives 45.4 s, the 5 s allowance then gives the 50.4 s lease, and another 5 s gives
// the 55.4 s reply timeout.
TEST(TimingBudgetTest, EveryConstantHasItsSharedValue) {
    using namespace Mac165ControlTimingBudget;
    // The relations are checked at compile time; they still hold if, say, an interval and its count
    // change together, so every value agent and helper share is pinned here.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> nanoseconds{
        {forceTestSettleNanoseconds, 500'000'000},
        {modeRetryNanoseconds, 100'000'000},
        {targetReadbackObservationNanoseconds, 100'000'000},
        {tachometerObservationNanoseconds, 2'000'000'000},
        {restoreObservationNanoseconds, 1'000'000'000},
        {maximumOwnershipAcquisitionWaitNanoseconds, 10'400'000'000},
        {maximumTachometerWaitNanoseconds, 28'000'000'000},
        {maximumTargetReadbackWaitNanoseconds, 2'000'000'000},
        {maximumInitialApplyWaitNanoseconds, 40'400'000'000},
        {maximumRestoreWaitNanoseconds, 5'000'000'000},
        {maximumApplyAndRestoreWaitNanoseconds, 45'400'000'000},
        {orchestrationAllowanceNanoseconds, 5'000'000'000},
        {requestedLeaseNanoseconds, 50'400'000'000},
        {xpcReplyTimeoutNanoseconds, 55'400'000'000}};
    for (std::size_t i = 0; i < nanoseconds.size(); ++i) {
        EXPECT_EQ(nanoseconds[i].first, nanoseconds[i].second) << "row " << i;
    }
    // Each observation count is one more than its wait divided by its interval: 2 s / 100 ms + 1 =
    // 21, 28 s / 2 s + 1 = 15, and 5 s / 1 s + 1 = 6. Separately, 100 attempts at 100 ms each
    // cover 10 s.
    const std::vector<std::pair<std::int64_t, std::int64_t>> counts{{manualModeAttemptCount, 100},
                                                                    {targetReadbackObservationCount, 21},
                                                                    {tachometerObservationCount, 15},
                                                                    {restoreObservationCount, 6}};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(counts[i].first, counts[i].second) << "count row " << i;
    }
}

} // namespace
} // namespace orvella::contract_values_tests
