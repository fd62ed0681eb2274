// The recurring-workload cooling floor chosen from one pass's matches.
#include <WorkloadSignatures/WorkloadCoolingSignalBuilder.hpp>
#include <gtest/gtest.h>
#include <limits>

namespace orvella {
namespace {

using Codes = std::vector<std::string>;

// Tests how WorkloadCoolingSignalBuilder turns one pass's workload matches into a cooling floor
// with reason codes, and how WorkloadCoolingSignal bounds what it is given. This helper builds a
// match that passes every eligibility check by default: three occurrences, recurring maturity,
// active state. Each test case then changes one field to show which threshold it falls on. The
// expected floors follow 0.08 + 0.12 × confidence, so they rise from 0.08 toward a top of 0.2.
WorkloadSignatureMatch match(WorkloadRole role, double confidence, std::int64_t occurrences = 3,
                             SignatureMaturity maturity = SignatureMaturity::recurring,
                             WorkloadActivityState state = WorkloadActivityState::active) {
    return WorkloadSignatureMatch{WorkloadSignatureMatch::Fields{
        .role = role,
        .displayName = std::string(rawValue(role)),
        .confidence = confidence,
        .occurrenceCount = occurrences,
        .maturity = maturity,
        .observedAt = MonotonicInstant(0),
        .activityState = state,
    }};
}

// The empty signal, with a zero floor and no reason codes. Every ineligible case and an empty pass
// must equal it.
const WorkloadCoolingSignal none(0, {});

TEST(WorkloadCoolingSignalTests, OnlyAnActiveRecurringConfidentMatchSetsAFloor) {
    const struct {
        const char* name;
        WorkloadSignatureMatch match;
        bool eligible;
    } cases[] = {
        {"at every threshold", match(WorkloadRole::localAI, 0.6), true},
        {"mature", match(WorkloadRole::localAI, 0.6, 9, SignatureMaturity::mature), true},
        {"seen twice", match(WorkloadRole::localAI, 0.6, 2), false},
        {"confidence 0.59", match(WorkloadRole::localAI, 0.59), false},
        {"learning", match(WorkloadRole::localAI, 0.6, 3, SignatureMaturity::learning), false},
        {"a candidate",
         match(WorkloadRole::localAI, 0.6, 3, SignatureMaturity::recurring, WorkloadActivityState::candidate),
         false},
        {"recently observed",
         match(WorkloadRole::localAI, 0.6, 3, SignatureMaturity::recurring,
               WorkloadActivityState::recentlyObserved),
         false},
    };
    const WorkloadCoolingSignalBuilder builder;
    for (const auto& row : cases) {
        const std::vector matches{row.match};
        const WorkloadCoolingSignal signal = builder.signal(matches);
        if (row.eligible) {
            // 0.152 is 0.08 + 0.12 × 0.6, the floor at the lowest confidence that still counts.
            EXPECT_DOUBLE_EQ(signal.normalizedFloor(), 0.152) << row.name;
            EXPECT_EQ(signal.reasonCodes(), Codes{"confirmed_workload_signature"}) << row.name;
        } else {
            EXPECT_EQ(signal, none) << row.name;
        }
    }
    // A pass with no matches also yields the empty signal rather than failing.
    EXPECT_EQ(builder.signal({}), none);
}

TEST(WorkloadCoolingSignalTests, TheMostConfidentEligibleMatchWinsTheFirstAmongEquals) {
    const WorkloadCoolingSignalBuilder builder;
    // The localAI match has the highest confidence but was seen only twice, so it is skipped. The
    // 0.9 match then beats the 0.7 one: 0.08 + 0.108 = 0.188.
    const std::vector matches{match(WorkloadRole::xcodeBuild, 0.7), match(WorkloadRole::localAI, 1.0, 2),
                              match(WorkloadRole::mediaProcessing, 0.9)};
    EXPECT_DOUBLE_EQ(builder.signal(matches).normalizedFloor(), 0.08 + 0.108);
    EXPECT_DOUBLE_EQ(builder.signal(std::vector{match(WorkloadRole::localAI, 1.0)}).normalizedFloor(), 0.2);
    // Equal confidences give equal floors whichever is taken; the choice is still the first.
    const std::vector tied{match(WorkloadRole::containerRuntime, 0.8),
                           match(WorkloadRole::sustainedCompute, 0.8)};
    EXPECT_EQ(builder.signal(tied),
              WorkloadCoolingSignal(0.08 + 0.12 * 0.8, {"confirmed_workload_signature"}));
}

TEST(WorkloadCoolingSignalTests, TheSignalIsBoundedWhenMade) {
    // Floors above 0.2 are clamped to 0.2 and negative ones to 0.
    EXPECT_EQ(WorkloadCoolingSignal(0.5, {}).normalizedFloor(), 0.2);
    EXPECT_EQ(WorkloadCoolingSignal(-0.1, {}).normalizedFloor(), 0);
    EXPECT_EQ(WorkloadCoolingSignal(std::numeric_limits<double>::quiet_NaN(), {}).normalizedFloor(), 0);
    // Infinity is not clamped to the 0.2 top: like NaN, a non-finite floor becomes 0.
    EXPECT_EQ(WorkloadCoolingSignal(std::numeric_limits<double>::infinity(), {}).normalizedFloor(), 0);
    // Only the first eight reason codes are kept, so twelve given leave eight.
    EXPECT_EQ(WorkloadCoolingSignal(0.1, Codes(12, "code")).reasonCodes(), Codes(8, "code"));
}

} // namespace
} // namespace orvella
