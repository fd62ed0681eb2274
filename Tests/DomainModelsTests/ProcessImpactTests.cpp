#include "RecordTesting.hpp"

#include <DomainModels/ProcessCounters.hpp>
#include <DomainModels/ProcessImpact.hpp>
#include <Platform/Coding/Coding.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <unordered_set>

namespace orvella {
namespace {

using record_testing::expectRoundTrips;

TEST(ProcessIdentityTest, MicrosecondsAreCappedAt999999) {
    const std::uint32_t cases[][2] = {
        {0, 0}, {999'999, 999'999}, {1'000'000, 999'999}, {4'294'967'295u, 999'999}};
    for (const auto& c : cases) {
        EXPECT_EQ(ProcessIdentity(1, 2, c[0], "x", std::nullopt).startTimeMicroseconds(), c[1]);
    }
}

TEST(ProcessIdentityTest, IdentityIsPidAndStartTimeOnly) {
    const ProcessIdentity a(-1, 77, 5, "clang", "org.llvm.clang");
    const ProcessIdentity b(-1, 77, 5, "clang-17", std::nullopt);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ProcessIdentity>{}(a), std::hash<ProcessIdentity>{}(b));
    EXPECT_NE(a, ProcessIdentity(-1, 77, 6, "clang", "org.llvm.clang"));
    // A reused process identifier with another start time is a new process.
    EXPECT_NE(a, ProcessIdentity(-1, 78, 5, "clang", "org.llvm.clang"));
    EXPECT_NE(a, ProcessIdentity(2, 77, 5, "clang", "org.llvm.clang"));

    std::unordered_set<ProcessIdentity> table{a};
    EXPECT_TRUE(table.contains(b));
    table.insert(ProcessIdentity(-1, 78, 5, "clang", std::nullopt));
    EXPECT_EQ(table.size(), 2u);
}

TEST(ProcessCountersTest, EqualityIgnoresDescriptiveIdentityFields) {
    const ProcessCounters base{ProcessIdentity(10, 1, 2, "a", std::nullopt), 1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto renamed = base;
    renamed.identity = ProcessIdentity(10, 1, 2, "b", "com.example.b");
    EXPECT_EQ(base, renamed);
    auto withoutInstructions = base;
    withoutInstructions.instructions.reset();
    EXPECT_NE(base, withoutInstructions);
    auto moreWakeups = base;
    moreWakeups.wakeups += 1;
    EXPECT_NE(base, moreWakeups);
}

TEST(ProcessImpactTest, EqualityUsesIEEEScoresAndOrderedEvidence) {
    const ProcessImpact base{ProcessIdentity(10, 1, 2, "a", std::nullopt),
                             0.0,
                             0.5,
                             0.25,
                             0.125,
                             1,
                             0.75,
                             4096,
                             {"cpu", "wakeups"}};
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
    renamed.identity = ProcessIdentity(10, 1, 2, "renamed", std::nullopt);
    EXPECT_EQ(base, renamed);
}

TEST(ProcessRecordsCodingTest, RoundTripInBothFormats) {
    const ProcessIdentity group(-1, UINT64_MAX, 0, "Xcode", "com.apple.dt.Xcode");
    const ProcessCounters counters{ProcessIdentity(INT32_MAX, 1, 999'999, "swift-frontend", std::nullopt),
                                   INT32_MIN,
                                   UINT64_MAX,
                                   2,
                                   3,
                                   4,
                                   5,
                                   6,
                                   std::nullopt,
                                   std::nullopt};
    auto withInstructions = counters;
    withInstructions.instructions = UINT64_MAX;
    withInstructions.cycles = 1;
    const ProcessImpact impact{group, 0.9, -0.5, 1e300, 0, 0.25, 3.5, UINT64_MAX, {}};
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
    EXPECT_EQ(encodeJSON(ProcessIdentity(7, 8, 9, "a", std::nullopt)),
              R"({"pid":7,"startTimeSeconds":8,"startTimeMicroseconds":9,"executableName":"a"})");
    EXPECT_EQ(encodeJSON(counters).find("instructions"), std::string::npos);
    EXPECT_NE(encodeJSON(impact).find(R"("evidence":[])"), std::string::npos);
}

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
    const std::string scores =
        R"("currentScore":1,"sustainedScore":1,"thermalAssociation":1,"recurrenceScore":1,)"
        R"("confidence":1,"cpuFraction":1,"memoryBytes":1)";
    EXPECT_NO_THROW(
        decodeJSON<ProcessImpact>(R"({"identity":)" + identity + "," + scores + R"(,"evidence":[]})"));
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
    EXPECT_THROW(
        decodeJSON<ProcessCounters>(
            R"({"identity":)" + identity +
            R"(,"parentPID":1,"userTimeNanoseconds":1,"systemTimeNanoseconds":1,"wakeups":1,"bytesRead":1,)"
            R"("bytesWritten":1})"),
        DecodingError);
}

} // namespace
} // namespace orvella
