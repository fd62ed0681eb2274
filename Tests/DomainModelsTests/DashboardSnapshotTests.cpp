/*
 * Tests DashboardSnapshot encoding in both JSON and property-list formats, using the
 * cooling_testing helpers and snapshots from snapshot_samples. The parameterized suite round-trips
 * a full snapshot and a required-only one, decodes from just the seven required keys, and fails
 * when any one of them is missing. It also lets nested records apply their own validation and
 * checks that the largest reply stays within the size budget. Separate tests cover explicit JSON
 * nulls and check that equality sees every field and its order. The last test derives a
 * HistoricalTelemetrySample from a snapshot, with and without its control state.
 */
#include "CoolingCodingSupport.hpp"
#include "DashboardSnapshotSamples.hpp"

#include <DomainModels/DashboardSnapshot.hpp>
#include <DomainModels/HistoricalTelemetrySample.hpp>
#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <vector>

namespace orvella::dashboard_snapshot_tests {
namespace {

using namespace cooling_testing;
using namespace snapshot_samples;

// The seven keys a snapshot cannot decode without. withoutOptionals sets exactly these fields.
const std::vector<std::string> requiredKeys{"revision",  "capability", "host",       "processImpacts",
                                            "forecasts", "history",    "generatedAt"};

// The snapshot with only what cannot be left out.
DashboardSnapshot withoutOptionals(const DashboardSnapshot& s) {
    // Fields not named here take their defaults from Fields. The required-keys test expects this
    // to equal what decoding yields when only those seven keys are present.
    return DashboardSnapshot{DashboardSnapshot::Fields{.revision = s.revision(),
                                                       .capability = s.capability(),
                                                       .host = s.host(),
                                                       .processImpacts = s.processImpacts(),
                                                       .forecasts = s.forecasts(),
                                                       .history = s.history(),
                                                       .generatedAt = s.generatedAt()}};
}

// Every field of a snapshot, to build a copy with one change.
DashboardSnapshot::Fields fieldsOf(const DashboardSnapshot& s) {
    // Lists all 15 fields, matching the key count checked for the full encoded tree.
    return DashboardSnapshot::Fields{.revision = s.revision(),
                                     .capability = s.capability(),
                                     .host = s.host(),
                                     .processImpacts = s.processImpacts(),
                                     .episode = s.episode(),
                                     .forecasts = s.forecasts(),
                                     .signatureMatches = s.signatureMatches(),
                                     .coolingPreviews = s.coolingPreviews(),
                                     .customCoolingProfiles = s.customCoolingProfiles(),
                                     .selectedCustomProfileID = s.selectedCustomProfileID(),
                                     .notificationEvents = s.notificationEvents(),
                                     .controlState = s.controlState(),
                                     .history = s.history(),
                                     .coolingHistory = s.coolingHistory(),
                                     .generatedAt = s.generatedAt()};
}

class DashboardSnapshotCodingTest : public testing::TestWithParam<Format> {
protected:
    // Four history samples (passes 4997 to 5000) and three impacts. The tests below index
    // coolingHistory[2], signatureMatches[1] and customCoolingProfiles[1], so these sizes cannot
    // shrink below what those indices need.
    const DashboardSnapshot snapshot = fullSnapshot(4, 3);
};

TEST_P(DashboardSnapshotCodingTest, RoundTripsEveryField) {
    // Checks both the fully filled snapshot and its required-only form, so absent optionals and
    // empty lists also survive encoding.
    EXPECT_EQ(roundTrip(snapshot, GetParam()), snapshot);
    const auto bare = withoutOptionals(snapshot);
    EXPECT_EQ(roundTrip(bare, GetParam()), bare);
}

TEST_P(DashboardSnapshotCodingTest, ReadsTheSevenRequiredKeysAloneWithDefaults) {
    auto tree = treeOf(snapshot);
    // Keeps only entries whose key is in requiredKeys, which drops the other eight.
    std::erase_if(tree.dictionary(), [](const auto& entry) {
        return std::find(requiredKeys.begin(), requiredKeys.end(), entry.first) == requiredKeys.end();
    });
    const auto decoded = decodeTree<DashboardSnapshot>(tree, GetParam());
    EXPECT_EQ(decoded, withoutOptionals(snapshot));
    EXPECT_EQ(decoded.episode(), std::nullopt);
    EXPECT_EQ(decoded.selectedCustomProfileID(), std::nullopt);
    EXPECT_EQ(decoded.controlState(), std::nullopt);
    EXPECT_TRUE(decoded.coolingHistory().empty());
    // Re-encoding the decoded snapshot writes 12 keys. The three absent optionals (episode,
    // selectedCustomProfileID, controlState) are left out, while empty lists are still written.
    // The full snapshot writes all 15.
    EXPECT_EQ(keysOf(treeOf(decoded)),
              (std::vector<std::string>{"revision", "capability", "host", "processImpacts", "forecasts",
                                        "signatureMatches", "coolingPreviews", "customCoolingProfiles",
                                        "notificationEvents", "history", "coolingHistory", "generatedAt"}));
    EXPECT_EQ(keysOf(treeOf(snapshot)).size(), 15u);
}

TEST_P(DashboardSnapshotCodingTest, FailsWithoutAnyRequiredKey) {
    for (const auto& key : requiredKeys) {
        // Each pass starts from a fresh tree, so only one key is missing at a time. The missing
        // key is streamed into the failure message.
        auto tree = treeOf(snapshot);
        removeKey(tree, key);
        EXPECT_EQ(decodingFailure<DashboardSnapshot>(tree, GetParam()), DecodingError::Kind::keyNotFound)
            << key;
    }
}

TEST_P(DashboardSnapshotCodingTest, NestedRecordsApplyTheirOwnRules) {
    auto invalidCurve = treeOf(snapshot);
    // Reaches the curve points of the second custom profile. Reversing their order makes decoding
    // throw the curve's own validation exception rather than a DecodingError.
    auto& points =
        member(member(member(invalidCurve, "customCoolingProfiles").array()[1], "curve"), "points");
    std::reverse(points.array().begin(), points.array().end());
    EXPECT_THROW((void)decodeTree<DashboardSnapshot>(invalidCurve, GetParam()),
                 CustomCurveValidationException);

    auto looseMatch = treeOf(snapshot);
    auto& match = member(looseMatch, "signatureMatches").array()[1];
    // An out-of-range confidence of 5.0 decodes as 1.0. A missing activityState decodes as active,
    // even though this match was encoded as candidate.
    setKey(match, "confidence", CodingValue(5.0));
    removeKey(match, "activityState");
    const auto decoded = decodeTree<DashboardSnapshot>(looseMatch, GetParam());
    EXPECT_EQ(decoded.signatureMatches()[1].confidence(), 1.0);
    EXPECT_EQ(decoded.signatureMatches()[1].activityState(), WorkloadActivityState::active);

    auto badState = treeOf(snapshot);
    // A phase string that is not an accepted value fails the whole snapshot with dataCorrupted
    // instead of falling back to a default.
    setKey(member(badState, "controlState"), "phase", CodingValue("Active"));
    EXPECT_EQ(decodingFailure<DashboardSnapshot>(badState, GetParam()), DecodingError::Kind::dataCorrupted);

    auto badSample = treeOf(snapshot);
    // Inside a cooling history sample, reasonCodes is required, so its absence fails with
    // keyNotFound.
    removeKey(member(badSample, "coolingHistory").array()[2], "reasonCodes");
    EXPECT_EQ(decodingFailure<DashboardSnapshot>(badSample, GetParam()), DecodingError::Kind::keyNotFound);
}

// The largest reply the agent sends: 600 samples of each history and 32 process impacts.
TEST_P(DashboardSnapshotCodingTest, LargestReplyRoundTripsWithinTheResponseBudget) {
    // Both histories have 600 entries, so passes run from 4401 to 5000.
    const auto largest = fullSnapshot(600, 32);
    const auto tree = treeOf(largest);
    std::size_t size = 0;
    // JSON is checked only for the round trip. The 4,194,304-byte limit is asserted only for the
    // binary property list.
    if (GetParam() == Format::json) {
        const auto text = writeJSON(tree);
        size = text.size();
        EXPECT_EQ(decodeJSON<DashboardSnapshot>(text), largest);
    } else {
        const auto bytes = writePropertyListDocument(tree);
        size = bytes.size();
        EXPECT_EQ(decodePropertyList<DashboardSnapshot>(bytes), largest);
        EXPECT_LE(size, 4'194'304u);
    }
    // Adds the encoded size to the test's recorded properties, so it appears in the test report
    // alongside the console line.
    RecordProperty("encodedBytes", std::to_string(size));
    std::cout << "[ size     ] " << (GetParam() == Format::json ? "JSON " : "binary property list ") << size
              << " bytes\n";
}

INSTANTIATE_TEST_SUITE_P(Formats, DashboardSnapshotCodingTest,
                         testing::Values(Format::json, Format::propertyList), formatName);

// In JSON, a null optional decodes as absent and a null list decodes as empty. A null required
// history fails with valueNotFound rather than keyNotFound, because the key is still present.
TEST(DashboardSnapshotJSONTest, ReadsNullOptionalsAsAbsentAndNullListsAsEmpty) {
    auto tree = treeOf(fullSnapshot(2, 1));
    for (const auto* key :
         {"episode", "selectedCustomProfileID", "controlState", "signatureMatches", "coolingPreviews",
          "customCoolingProfiles", "notificationEvents", "coolingHistory"}) {
        setKey(tree, key, CodingValue(nullptr));
    }
    const auto decoded = decodeJSON<DashboardSnapshot>(writeJSON(tree));
    EXPECT_EQ(decoded.episode(), std::nullopt);
    EXPECT_EQ(decoded.controlState(), std::nullopt);
    EXPECT_TRUE(decoded.customCoolingProfiles().empty());
    // The tree keeps the earlier nulls, so history alone is what makes this decode fail.
    setKey(tree, "history", CodingValue(nullptr));
    EXPECT_EQ(decodingFailure<DashboardSnapshot>(tree, Format::json), DecodingError::Kind::valueNotFound);
}

// Equality notices a one-unit change in generatedAt, a swap of two history entries, and the loss
// of the optional fields.
TEST(DashboardSnapshotTest, ComparesEveryFieldInOrder) {
    const auto base = fullSnapshot(3, 2);
    EXPECT_EQ(base, fullSnapshot(3, 2));
    auto later = fieldsOf(base);
    later.generatedAt = MonotonicInstant{base.generatedAt().rawValue() + 1};
    EXPECT_NE(base, DashboardSnapshot{later});
    auto reordered = fieldsOf(base);
    std::swap(reordered.history[0], reordered.history[1]);
    EXPECT_NE(base, DashboardSnapshot{reordered});
    EXPECT_NE(base, withoutOptionals(base));
}

TEST(HistoricalTelemetrySampleTest, PairsTheHostSampleWithItsCoolingSample) {
    const auto snapshot = fullSnapshot(3, 1);
    // The row pairs snapshot.host() with a cooling sample built from controlState. That sample
    // takes the host timestamp and wall time, evaluatedDemand 0.4375 as normalized demand, and the
    // control state's phase, profiles and reason codes.
    const HistoricalTelemetrySample row(snapshot);
    EXPECT_EQ(row.host(), snapshot.host());
    EXPECT_EQ(row.cooling(), (CoolingHistorySample{CoolingHistorySample::Fields{
                                 .timestamp = snapshot.host().timestamp,
                                 .wallTime = snapshot.host().wallTime,
                                 .normalizedDemand = 0.4375,
                                 .phase = CoolingControlPhase::active,
                                 .requestedProfile = CoolingProfile::balanced,
                                 .effectiveProfile = CoolingProfile::balanced,
                                 .reasonCodes = {"temperature_profile", "comfort_engagement"}}}));
    EXPECT_EQ(row.cooling().ownership(), CoolingOwnership::application);
    // The snapshot's own cooling history is not consulted.
    EXPECT_NE(row.cooling(), snapshot.coolingHistory().back());

    // Without a control state, the cooling sample falls back to ownershipUnknown and unavailable
    // ownership, with no demand, profiles or reason codes. It still takes its timing from the host
    // sample.
    const HistoricalTelemetrySample bare(withoutOptionals(snapshot));
    EXPECT_EQ(bare.host(), snapshot.host());
    EXPECT_EQ(bare.cooling().phase(), CoolingControlPhase::ownershipUnknown);
    EXPECT_EQ(bare.cooling().ownership(), CoolingOwnership::unavailable);
    EXPECT_EQ(bare.cooling().normalizedDemand(), std::nullopt);
    EXPECT_EQ(bare.cooling().requestedProfile(), std::nullopt);
    EXPECT_EQ(bare.cooling().effectiveProfile(), std::nullopt);
    EXPECT_TRUE(bare.cooling().reasonCodes().empty());
    EXPECT_EQ(bare.cooling().timestamp(), snapshot.host().timestamp);
    EXPECT_EQ(bare.cooling().wallTime(), snapshot.host().wallTime);
    // Building a row from the same host sample and cooling sample with the two-argument
    // constructor gives an equal row.
    EXPECT_EQ(bare, HistoricalTelemetrySample(snapshot.host(), bare.cooling()));
}

} // namespace
} // namespace orvella::dashboard_snapshot_tests
