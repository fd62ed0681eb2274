/*
 * Checks the process records: ProcessIdentity, which caps start-time microseconds and bases
 * equality and hashing on pid and start time only, plus ProcessCounters and ProcessImpact, whose
 * equality passes through that identity. The coding tests take extreme integer and score values
 * through JSON and property lists, check the exact JSON keys that are written, and list the
 * documents that must fail with DecodingError. A successful baseline document is decoded first, so
 * each failing case differs from it by one defect.
 */
#include "RecordTesting.hpp"

#include <DomainModels/ProcessCounters.hpp>
#include <DomainModels/ProcessImpact.hpp>
#include <Platform/Coding/Coding.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <unordered_set>

namespace orvella::process_impact_tests {
namespace {

using record_testing::expectRoundTrips;

// Each row is {given microseconds, stored microseconds}. Any value above 999999, up to UINT32_MAX,
// is stored as 999999, and values up to that limit are kept.
TEST(ProcessIdentityTest, MicrosecondsAreCappedAt999999) {
    const std::uint32_t cases[][2] = {
        {0, 0}, {999'999, 999'999}, {1'000'000, 999'999}, {4'294'967'295u, 999'999}};
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessIdentity(
                      {.pid = 1, .startTimeSeconds = 2, .startTimeMicroseconds = c[0], .executableName = "x"})
                      .startTimeMicroseconds(),
                  c[1]);
    }
}

// a and b differ only in executable name and bundle identifier, so they must be equal and hash the
// same. unordered_set relies on that pairing.
TEST(ProcessIdentityTest, IdentityIsPidAndStartTimeOnly) {
    const ProcessIdentity a({.pid = -1,
                             .startTimeSeconds = 77,
                             .startTimeMicroseconds = 5,
                             .executableName = "clang",
                             .bundleIdentifier = "org.llvm.clang"});
    const ProcessIdentity b(
        {.pid = -1, .startTimeSeconds = 77, .startTimeMicroseconds = 5, .executableName = "clang-17"});
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ProcessIdentity>{}(a), std::hash<ProcessIdentity>{}(b));
    // The next three comparisons change the microseconds, the seconds and the pid one at a time,
    // and each change makes the identity differ.
    EXPECT_NE(a, ProcessIdentity({.pid = -1,
                                  .startTimeSeconds = 77,
                                  .startTimeMicroseconds = 6,
                                  .executableName = "clang",
                                  .bundleIdentifier = "org.llvm.clang"}));
    // A reused process identifier with another start time is a new process.
    EXPECT_NE(a, ProcessIdentity({.pid = -1,
                                  .startTimeSeconds = 78,
                                  .startTimeMicroseconds = 5,
                                  .executableName = "clang",
                                  .bundleIdentifier = "org.llvm.clang"}));
    EXPECT_NE(a, ProcessIdentity({.pid = 2,
                                  .startTimeSeconds = 77,
                                  .startTimeMicroseconds = 5,
                                  .executableName = "clang",
                                  .bundleIdentifier = "org.llvm.clang"}));

    // b is found through a, because they count as the same identity. Inserting start time 78 adds
    // a second entry, so the set then has 2 entries.
    std::unordered_set<ProcessIdentity> table{a};
    EXPECT_TRUE(table.contains(b));
    table.insert(ProcessIdentity(
        {.pid = -1, .startTimeSeconds = 78, .startTimeMicroseconds = 5, .executableName = "clang"}));
    EXPECT_EQ(table.size(), 2u);
}

// Replacing the identity with one that has another name and bundle but the same pid and start time
// leaves the counters equal. Clearing the optional instruction count, or changing the wakeup count
// by one, makes them differ.
TEST(ProcessCountersTest, EqualityIgnoresDescriptiveIdentityFields) {
    const ProcessCounters base{
        .identity = ProcessIdentity(
            {.pid = 10, .startTimeSeconds = 1, .startTimeMicroseconds = 2, .executableName = "a"}),
        .parentPID = 1,
        .userTimeNanoseconds = 2,
        .systemTimeNanoseconds = 3,
        .wakeups = 4,
        .bytesRead = 5,
        .bytesWritten = 6,
        .residentBytes = 7,
        .instructions = 8,
        .cycles = 9};
    auto renamed = base;
    renamed.identity = ProcessIdentity({.pid = 10,
                                        .startTimeSeconds = 1,
                                        .startTimeMicroseconds = 2,
                                        .executableName = "b",
                                        .bundleIdentifier = "com.example.b"});
    EXPECT_EQ(base, renamed);
    auto withoutInstructions = base;
    withoutInstructions.instructions.reset();
    EXPECT_NE(base, withoutInstructions);
    auto moreWakeups = base;
    moreWakeups.wakeups += 1;
    EXPECT_NE(base, moreWakeups);
}

// id() returns the identity. -0.0 matches 0.0, a NaN score makes a record unequal to itself, the
// order of the evidence entries matters, and a renamed identity does not.
TEST(ProcessImpactTest, EqualityUsesIEEEScoresAndOrderedEvidence) {
    const ProcessImpact base{
        .identity = ProcessIdentity(
            {.pid = 10, .startTimeSeconds = 1, .startTimeMicroseconds = 2, .executableName = "a"}),
        .currentScore = 0.0,
        .sustainedScore = 0.5,
        .thermalAssociation = 0.25,
        .recurrenceScore = 0.125,
        .confidence = 1,
        .cpuFraction = 0.75,
        .memoryBytes = 4096,
        .evidence = {"cpu", "wakeups"}};
    EXPECT_EQ(base.id(), base.identity);
    auto negativeZero = base;
    negativeZero.currentScore = -0.0;
    EXPECT_EQ(base, negativeZero);
    auto notANumber = base;
    notANumber.currentScore = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(notANumber, notANumber);
    auto reordered = base;
    reordered.evidence = {"wakeups", "cpu"};
    EXPECT_NE(base, reordered);
    auto renamed = base;
    renamed.identity = ProcessIdentity(
        {.pid = 10, .startTimeSeconds = 1, .startTimeMicroseconds = 2, .executableName = "renamed"});
    EXPECT_EQ(base, renamed);
}

// Extreme values must come back unchanged: pid -1, INT32_MAX and INT32_MIN, UINT64_MAX seconds,
// time and bytes, a negative score, 1e300, and a CPU fraction of 3.5. Scores and fractions are
// stored as given, with no range limit.
TEST(ProcessRecordsCodingTest, RoundTripInBothFormats) {
    const ProcessIdentity group({.pid = -1,
                                 .startTimeSeconds = UINT64_MAX,
                                 .startTimeMicroseconds = 0,
                                 .executableName = "Xcode",
                                 .bundleIdentifier = "com.apple.dt.Xcode"});
    const ProcessCounters counters{.identity = ProcessIdentity({.pid = INT32_MAX,
                                                                .startTimeSeconds = 1,
                                                                .startTimeMicroseconds = 999'999,
                                                                .executableName = "swift-frontend"}),
                                   .parentPID = INT32_MIN,
                                   .userTimeNanoseconds = UINT64_MAX,
                                   .systemTimeNanoseconds = 2,
                                   .wakeups = 3,
                                   .bytesRead = 4,
                                   .bytesWritten = 5,
                                   .residentBytes = 6,
                                   .instructions = std::nullopt,
                                   .cycles = std::nullopt};
    auto withInstructions = counters;
    withInstructions.instructions = UINT64_MAX;
    withInstructions.cycles = 1;
    const ProcessImpact impact{.identity = group,
                               .currentScore = 0.9,
                               .sustainedScore = -0.5,
                               .thermalAssociation = 1e300,
                               .recurrenceScore = 0,
                               .confidence = 0.25,
                               .cpuFraction = 3.5,
                               .memoryBytes = UINT64_MAX,
                               .evidence = {}};
    expectRoundTrips(counters);
    expectRoundTrips(withInstructions);
    expectRoundTrips(impact);
    // Name and bundle take no part in equality, so check that they travel too.
    for (const auto& decoded : {decodeJSON<ProcessIdentity>(encodeJSON(group)),
                                decodePropertyList<ProcessIdentity>(encodePropertyList(group))}) {
        EXPECT_EQ(decoded.pid(), -1);
        EXPECT_EQ(decoded.executableName(), "Xcode");
        EXPECT_EQ(decoded.bundleIdentifier(), "com.apple.dt.Xcode");
    }
    // Fixes the key order and shows that an absent bundleIdentifier is left out rather than
    // written as null.
    EXPECT_EQ(encodeJSON(ProcessIdentity(
                  {.pid = 7, .startTimeSeconds = 8, .startTimeMicroseconds = 9, .executableName = "a"})),
              R"({"pid":7,"startTimeSeconds":8,"startTimeMicroseconds":9,"executableName":"a"})");
    // Counts that are nullopt are left out of the JSON, while empty evidence is still written as
    // [].
    EXPECT_EQ(encodeJSON(counters).find("instructions"), std::string::npos);
    EXPECT_NE(encodeJSON(impact).find(R"("evidence":[])"), std::string::npos);
}

// A missing or null microseconds field decodes as 0, a value that fits in 32 bits but is too large
// is capped at 999999, and a null bundle identifier decodes as absent.
TEST(ProcessIdentityCodingTest, MicrosecondsAreOptionalAndCapped) {
    const struct {
        std::string_view json;
        std::uint32_t microseconds;
    } cases[] = {
        {R"({"pid":1,"startTimeSeconds":2,"executableName":"a"})", 0},
        {R"({"pid":1,"startTimeSeconds":2,"startTimeMicroseconds":null,"executableName":"a"})", 0},
        {R"({"pid":1,"startTimeSeconds":2,"startTimeMicroseconds":2000000,"executableName":"a"})", 999'999},
        {R"({"pid":1,"startTimeSeconds":2,"startTimeMicroseconds":4294967295,"executableName":"a"})",
         999'999},
        {R"({"pid":1,"startTimeSeconds":2,"startTimeMicroseconds":12,"executableName":"a","bundleIdentifier":null})",
         12},
    };
    for (const auto& c : cases) {
        const auto identity = decodeJSON<ProcessIdentity>(c.json);
        EXPECT_EQ(identity.startTimeMicroseconds(), c.microseconds) << c.json;
        EXPECT_EQ(identity.bundleIdentifier(), std::nullopt);
        // The same document as a property list, where there are no nulls.
        if (c.json.find("null") == std::string_view::npos) {
            const auto fromPropertyList =
                decodePropertyList<ProcessIdentity>(writePropertyListDocument(readJSON(c.json)));
            EXPECT_EQ(fromPropertyList.startTimeMicroseconds(), c.microseconds) << c.json;
        }
    }
}

TEST(ProcessRecordsCodingTest, RejectsMalformedDocuments) {
    const std::string identity = R"({"pid":1,"startTimeSeconds":2,"executableName":"a"})";
    // The fields are checked for range before any capping: -1 and 4294967296 do not fit in a
    // 32-bit unsigned value and are rejected, while 4294967295 above is accepted and capped. A pid
    // of 2147483648 is past INT32_MAX, and negative seconds, a missing name, a missing pid and a
    // numeric bundle also fail.
    const std::string_view failingIdentities[] = {
        R"({"pid":1,"startTimeSeconds":2,"startTimeMicroseconds":-1,"executableName":"a"})",
        R"({"pid":1,"startTimeSeconds":2,"startTimeMicroseconds":4294967296,"executableName":"a"})",
        R"({"pid":2147483648,"startTimeSeconds":2,"executableName":"a"})",
        R"({"pid":1,"startTimeSeconds":-2,"executableName":"a"})",
        R"({"pid":1,"startTimeSeconds":2})",
        R"({"startTimeSeconds":2,"executableName":"a"})",
        R"({"pid":1,"startTimeSeconds":2,"executableName":"a","bundleIdentifier":3})",
    };
    for (const auto json : failingIdentities) {
        EXPECT_THROW(decodeJSON<ProcessIdentity>(json), DecodingError) << json;
    }
    // Shared score fields that make up a valid impact when joined with an identity and an evidence
    // array.
    const std::string scores =
        R"("currentScore":1,"sustainedScore":1,"thermalAssociation":1,"recurrenceScore":1,)"
        R"("confidence":1,"cpuFraction":1,"memoryBytes":1)";
    // The baseline must decode, so each failure below comes from its own single defect.
    EXPECT_NO_THROW(
        decodeJSON<ProcessImpact>(R"({"identity":)" + identity + "," + scores + R"(,"evidence":[]})"));
    // In order: missing evidence, non-string evidence, an incomplete nested identity, and a quoted
    // currentScore. In the last case, substr starts the shared scores at sustainedScore, so
    // currentScore is not written twice.
    const std::string failingImpacts[] = {
        R"({"identity":)" + identity + "," + scores + "}",
        R"({"identity":)" + identity + "," + scores + R"(,"evidence":[1]})",
        R"({"identity":{"pid":1},)" + scores + R"(,"evidence":[]})",
        R"({"identity":)" + identity + R"(,"currentScore":"1",)" + scores.substr(scores.find("\"sustained")) +
            R"(,"evidence":[]})",
    };
    for (const auto& json : failingImpacts) {
        EXPECT_THROW(decodeJSON<ProcessImpact>(json), DecodingError) << json;
    }
    // The document ends after bytesWritten, so the required residentBytes field is missing.
    EXPECT_THROW(
        decodeJSON<ProcessCounters>(
            R"({"identity":)" + identity +
            R"(,"parentPID":1,"userTimeNanoseconds":1,"systemTimeNanoseconds":1,"wakeups":1,"bytesRead":1,)"
            R"("bytesWritten":1})"),
        DecodingError);
}

} // namespace
} // namespace orvella::process_impact_tests
