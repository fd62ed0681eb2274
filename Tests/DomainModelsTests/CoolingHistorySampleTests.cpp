/*
 * Tests for CoolingHistorySample: how its control phase condenses into a CoolingOwnership, how the
 * constructor limits demand and reason codes, how equality covers every field, and how it encodes
 * and decodes in both JSON and property-list form. The constructor limits values, but decoding
 * stores what it reads unchanged, so the two paths are tested separately. Every sample comes from
 * sampleWith, which fixes the timestamp, wall time and profiles so that only demand, codes and
 * phase vary between cases.
 */
#include "CoolingCodingSupport.hpp"

#include <DomainModels/CoolingHistorySample.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace orvella::cooling_history_sample_tests {
namespace {

using namespace cooling_testing;

// Builds a sample with a fixed timestamp and wall time, a requested balanced profile and an
// effective calm profile. Only demand, reason codes and phase come from the arguments, so any
// difference between two results comes from those three.
CoolingHistorySample sampleWith(std::optional<double> demand, std::vector<std::string> codes = {},
                                CoolingControlPhase phase = CoolingControlPhase::active) {
    return CoolingHistorySample{CoolingHistorySample::Fields{.timestamp = MonotonicInstant{5'000'000'000},
                                                             .wallTime = Date(786'000'000.125),
                                                             .normalizedDemand = demand,
                                                             .phase = phase,
                                                             .requestedProfile = CoolingProfile::balanced,
                                                             .effectiveProfile = CoolingProfile::calm,
                                                             .reasonCodes = std::move(codes)}};
}

TEST(CoolingOwnershipTest, CondensesEveryPhase) {
    using P = CoolingControlPhase;
    using O = CoolingOwnership;
    // One row per phase. The size assertion below fails if a phase is added to
    // allCoolingControlPhases without a row here, so the mapping cannot silently skip a case.
    const std::pair<P, O> table[] = {
        {P::appleOwned, O::appleSystem},
        {P::ownershipUnknown, O::unavailable},
        {P::shadowOnly, O::unavailable},
        {P::awaitingHelperRegistration, O::transition},
        {P::awaitingHelperApproval, O::transition},
        {P::awaitingHelperAuthentication, O::transition},
        {P::active, O::application},
        {P::degraded, O::unavailable},
        {P::faulted, O::unavailable},
        {P::maintenance, O::transition},
    };
    ASSERT_EQ(std::size(table), allCoolingControlPhases.size());
    for (const auto& [phase, ownership] : table) {
        // The phase's raw value is streamed so that a failing row names its phase.
        EXPECT_EQ(sampleWith(std::nullopt, {}, phase).ownership(), ownership) << rawValue(phase);
    }
    // Each ownership must survive a trip to its raw value and back.
    for (const auto ownership : allCoolingOwnerships) {
        EXPECT_EQ(coolingOwnershipFromRawValue(rawValue(ownership)), ownership);
    }
    EXPECT_EQ(rawValue(CoolingOwnership::appleSystem), "appleSystem");
    // Raw values are matched case-sensitively, so a capitalised name gives nullopt rather than
    // application.
    EXPECT_EQ(coolingOwnershipFromRawValue("Application"), std::nullopt);
}

TEST(CoolingHistorySampleTest, ConstructorLimitsDemandAndCodes) {
    // Demand above one is clamped to 1.0 and demand below zero to 0.0. NaN becomes absent rather
    // than zero, and an in-range value such as 0.4 is kept exactly.
    EXPECT_EQ(sampleWith(1.5).normalizedDemand(), 1.0);
    EXPECT_EQ(sampleWith(-3).normalizedDemand(), 0.0);
    EXPECT_EQ(sampleWith(nan).normalizedDemand(), std::nullopt);
    EXPECT_EQ(sampleWith(0.4).normalizedDemand(), 0.4);
    // Eighteen codes, each of 125 copies of one letter from 'a' to 'r'. The constructor keeps the
    // first sixteen and cuts each to 120 characters, so index 15 is the code of 'p' letters, now
    // 120 long.
    std::vector<std::string> eighteen;
    for (int i = 0; i < 18; ++i) {
        eighteen.push_back(std::string(125, static_cast<char>('a' + i)));
    }
    const auto limited = sampleWith(std::nullopt, eighteen);
    ASSERT_EQ(limited.reasonCodes().size(), 16u);
    EXPECT_EQ(limited.reasonCodes()[15], std::string(120, 'p'));
}

TEST(CoolingHistorySampleTest, ComparesEveryField) {
    // A precomposed é and an e followed by a combining acute compare equal, so reason codes are
    // compared in a canonical form rather than byte by byte; plain "cafe" still differs.
    const auto base = sampleWith(0.5, {"caf\u00e9"});
    EXPECT_EQ(base, sampleWith(0.5, {"cafe\u0301"}));
    EXPECT_NE(base, sampleWith(0.5, {"cafe"}));
    EXPECT_NE(base, sampleWith(std::nullopt, {"caf\u00e9"}));
    EXPECT_NE(base, sampleWith(0.5, {"caf\u00e9"}, CoolingControlPhase::faulted));
    // Differs only in wall time (.25 against .125 seconds), which shows that fractional seconds
    // take part in equality.
    EXPECT_NE(base,
              (CoolingHistorySample{CoolingHistorySample::Fields{.timestamp = MonotonicInstant{5'000'000'000},
                                                                 .wallTime = Date(786'000'000.25),
                                                                 .normalizedDemand = 0.5,
                                                                 .phase = CoolingControlPhase::active,
                                                                 .requestedProfile = CoolingProfile::balanced,
                                                                 .effectiveProfile = CoolingProfile::calm,
                                                                 .reasonCodes = {"caf\u00e9"}}}));
    // Leaves effectiveProfile unset, so an absent optional is unequal to calm.
    EXPECT_NE(base,
              (CoolingHistorySample{CoolingHistorySample::Fields{.timestamp = MonotonicInstant{5'000'000'000},
                                                                 .wallTime = Date(786'000'000.125),
                                                                 .normalizedDemand = 0.5,
                                                                 .phase = CoolingControlPhase::active,
                                                                 .requestedProfile = CoolingProfile::balanced,
                                                                 .reasonCodes = {"caf\u00e9"}}}));
}

// Parameterised by Format so that each coding test runs once for JSON and once for property list,
// as instantiated at the end of the file.
class CoolingHistorySampleCodingTest : public testing::TestWithParam<Format> {};

TEST_P(CoolingHistorySampleCodingTest, RoundTripsAndOmitsAbsentOptionals) {
    // An empty string among the reason codes must also survive the round trip.
    const auto full = sampleWith(0.75, {"temperature_profile", ""});
    EXPECT_EQ(roundTrip(full, GetParam()), full);
    // Sets only the required fields. The largest uint64 timestamp and a negative wall time test
    // the ends of their ranges, while demand and both profiles stay absent.
    const CoolingHistorySample bare{
        CoolingHistorySample::Fields{.timestamp = MonotonicInstant{std::numeric_limits<std::uint64_t>::max()},
                                     .wallTime = Date(-12.5),
                                     .phase = CoolingControlPhase::ownershipUnknown}};
    EXPECT_EQ(roundTrip(bare, GetParam()), bare);
    // Absent optionals are left out of the encoded keys entirely rather than written as null.
    // reasonCodes is still written, here as an empty array.
    EXPECT_EQ(keysOf(treeOf(bare)),
              (std::vector<std::string>{"timestamp", "wallTime", "phase", "reasonCodes"}));
    auto tree = treeOf(bare);
    EXPECT_EQ(member(tree, "reasonCodes"), CodingValue(CodingValue::Array{}));
}

TEST_P(CoolingHistorySampleCodingTest, StoresWhatItReadsWithoutLimits) {
    // Decoding skips the constructor's limits. Demand 1.4 and twenty codes of 130 characters are
    // kept as read, and removing both profile keys decodes them as absent rather than failing.
    auto tree = treeOf(sampleWith(0.5));
    setKey(tree, "normalizedDemand", CodingValue(1.4));
    CodingValue::Array twenty;
    for (int i = 0; i < 20; ++i) {
        twenty.emplace_back(std::string(130, 'z'));
    }
    setKey(tree, "reasonCodes", CodingValue(std::move(twenty)));
    removeKey(tree, "requestedProfile");
    removeKey(tree, "effectiveProfile");
    const auto decoded = decodeTree<CoolingHistorySample>(tree, GetParam());
    EXPECT_EQ(decoded.normalizedDemand(), 1.4);
    EXPECT_EQ(decoded.reasonCodes(), std::vector<std::string>(20, std::string(130, 'z')));
    EXPECT_EQ(decoded.requestedProfile(), std::nullopt);
    EXPECT_EQ(decoded.effectiveProfile(), std::nullopt);
}

TEST_P(CoolingHistorySampleCodingTest, FailsWithoutRequiredKeysOrWithUnknownRawValues) {
    using K = DecodingError::Kind;
    // Each edit breaks one thing in a valid sample's tree. Missing required keys give keyNotFound;
    // a value that is present but is no known raw value, or a negative timestamp, gives
    // dataCorrupted.
    const FailingEdit cases[] = {
        {"no timestamp", [](CodingValue& t) { removeKey(t, "timestamp"); }, K::keyNotFound},
        {"no wall time", [](CodingValue& t) { removeKey(t, "wallTime"); }, K::keyNotFound},
        {"no phase", [](CodingValue& t) { removeKey(t, "phase"); }, K::keyNotFound},
        {"no reason codes", [](CodingValue& t) { removeKey(t, "reasonCodes"); }, K::keyNotFound},
        {"unknown phase", [](CodingValue& t) { setKey(t, "phase", CodingValue("idle")); }, K::dataCorrupted},
        {"unknown profile", [](CodingValue& t) { setKey(t, "effectiveProfile", CodingValue("quiet")); },
         K::dataCorrupted},
        {"negative timestamp", [](CodingValue& t) { setKey(t, "timestamp", CodingValue(std::int64_t{-1})); },
         K::dataCorrupted},
    };
    for (const auto& c : cases) {
        // A fresh tree for each case, so that edits never pile up.
        auto tree = treeOf(sampleWith(0.5));
        c.edit(tree);
        EXPECT_EQ(decodingFailure<CoolingHistorySample>(tree, GetParam()), c.kind) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CoolingHistorySampleCodingTest,
                         testing::Values(Format::json, Format::propertyList), formatName);

} // namespace
} // namespace orvella::cooling_history_sample_tests
