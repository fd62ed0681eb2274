/*
 * Tests how WorkloadSignatureMatch normalises its inputs and how it is encoded. The constructor
 * clamps confidence and occurrence count, cuts text to user-perceived characters and caps list
 * lengths. Decoding from JSON or a property list applies the same rules again. makeMatch builds a
 * match from a few varied arguments and otherwise fixed values, and matchJSON builds hand-written
 * documents for the decoder tests. The last test covers the flat-array encoding of maps keyed by
 * WorkloadRole.
 */
#include "RecordTesting.hpp"

#include <DomainModels/WorkloadSignatureMatch.hpp>
#include <Platform/Coding/Coding.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::workload_signature_match_tests {
namespace {

using record_testing::repeated;

// Only confidence, occurrence count, display name and the two lists vary between tests; role,
// maturity, observedAt and activityState stay fixed, so two calls with equal arguments must
// compare equal.
WorkloadSignatureMatch makeMatch(double confidence = 0.5, std::int64_t occurrences = 3,
                                 std::string name = "Builds",
                                 std::vector<std::string> executables = {"clang"},
                                 std::vector<std::string> reasons = {"known_executable_set"}) {
    return WorkloadSignatureMatch{
        WorkloadSignatureMatch::Fields{.role = WorkloadRole::xcodeBuild,
                                       .displayName = std::move(name),
                                       .confidence = confidence,
                                       .occurrenceCount = occurrences,
                                       .maturity = SignatureMaturity::recurring,
                                       .matchedExecutables = std::move(executables),
                                       .reasonCodes = std::move(reasons),
                                       .observedAt = MonotonicInstant{9},
                                       .activityState = WorkloadActivityState::active}};
}

// Out-of-range confidence is clamped into [0, 1], and NaN and both infinities become 0 rather than
// being clamped to an end. For example, 1.5 becomes 1 and -0.2 becomes 0.
TEST(WorkloadSignatureMatchTest, ConfidenceIsClampedAndNonFiniteBecomesZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[][2] = {
        {1.5, 1}, {-0.2, 0}, {0.25, 0.25}, {1, 1}, {std::numeric_limits<double>::quiet_NaN(), 0},
        {inf, 0}, {-inf, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(makeMatch(c[0]).confidence(), c[1]) << c[0];
    }
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is checked on its own: a negative
    // zero comes out as positive zero.
    EXPECT_FALSE(std::signbit(makeMatch(-0.0).confidence()));
}

// The count is clamped to [0, 1,000,000]: -5 becomes 0 and 2,000,000 becomes 1,000,000.
TEST(WorkloadSignatureMatchTest, OccurrenceCountIsClamped) {
    const std::int64_t cases[][2] = {
        {-5, 0}, {0, 0}, {1'000'000, 1'000'000}, {2'000'000, 1'000'000}, {42, 42}};
    for (const auto& c : cases) {
        EXPECT_EQ(makeMatch(0.5, c[0]).occurrenceCount(), c[1]) << c[0];
    }
}

// The display name keeps at most 120 grapheme clusters. 120 family emoji, about 840 scalars, are
// kept whole, while 125 "e" plus combining acute become 120. Neither the empty string nor
// surrounding spaces are changed.
TEST(WorkloadSignatureMatchTest, TextIsCutByUserPerceivedCharacters) {
    struct Case {
        std::string name;
        std::string expected;
    };
    // A family emoji is one character made of seven scalars; "e" + combining acute is one of two.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    const Case cases[] = {
        {repeated("a", 120), repeated("a", 120)},
        {repeated("a", 121), repeated("a", 120)},
        {repeated(family, 120), repeated(family, 120)},
        {repeated("e\u0301", 125), repeated("e\u0301", 120)},
        {"", ""},
        {"  padded  ", "  padded  "},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(makeMatch(0.5, 1, cases[i].name).displayName() == cases[i].expected) << "case " << i;
    }
    // Each list entry is cut to 120 characters on its own (130 'b' become 120, 121 'c' become
    // 120), and an empty reason code is kept.
    const auto entries = makeMatch(0.5, 1, "x", {repeated("b", 130)}, {repeated("c", 121), ""});
    EXPECT_EQ(entries.matchedExecutables(), std::vector<std::string>{repeated("b", 120)});
    EXPECT_EQ(entries.reasonCodes(), (std::vector<std::string>{repeated("c", 120), ""}));
}

// numbered(n) yields "e0" through "e(n-1)", so comparing with a shorter numbered list proves the
// kept entries are the first ones, in order.
TEST(WorkloadSignatureMatchTest, ListsKeepTheirFirstEntries) {
    const auto numbered = [](std::size_t count) {
        std::vector<std::string> list;
        for (std::size_t i = 0; i < count; ++i) {
            list.push_back("e" + std::to_string(i));
        }
        return list;
    };
    const struct {
        std::size_t executables, reasons, keptExecutables, keptReasons;
    } cases[] = {{32, 16, 32, 16}, {33, 17, 32, 16}, {40, 0, 32, 0}};
    for (const auto& c : cases) {
        const auto match = makeMatch(0.5, 1, "x", numbered(c.executables), numbered(c.reasons));
        EXPECT_EQ(match.matchedExecutables(), numbered(c.keptExecutables));
        EXPECT_EQ(match.reasonCodes(), numbered(c.keptReasons));
    }
    // Duplicates and empty entries stay.
    EXPECT_EQ(makeMatch(0.5, 1, "x", {"a", "a", ""}).matchedExecutables(),
              (std::vector<std::string>{"a", "a", ""}));
}

// The match's id is the raw value of its role, and the lists left out of media's Fields are
// accepted.
TEST(WorkloadSignatureMatchTest, IdentityAndEquality) {
    const WorkloadSignatureMatch media{
        WorkloadSignatureMatch::Fields{.role = WorkloadRole::mediaProcessing,
                                       .displayName = "Media Processing",
                                       .confidence = 1,
                                       .occurrenceCount = 1,
                                       .maturity = SignatureMaturity::mature,
                                       .observedAt = MonotonicInstant{0},
                                       .activityState = WorkloadActivityState::candidate}};
    EXPECT_EQ(media.id(), "mediaProcessing");
    EXPECT_EQ(makeMatch(), makeMatch());
    // Lists compare in order, so the same reason codes in a different order make a different
    // match.
    EXPECT_NE(makeMatch(0.5, 1, "x", {}, {"a", "b"}), makeMatch(0.5, 1, "x", {}, {"b", "a"}));
    EXPECT_NE(makeMatch(0.5), makeMatch(0.6));
}

// Raw values are the camel-case case names, listed here in the order of allWorkloadRoles. Parsing
// is case-sensitive and accepts no other spelling, so "LocalAI", "Mature" and "recently_observed"
// give nullopt.
TEST(WorkloadEnumerationsTest, RawValuesAndAllCases) {
    const char* roles[] = {"xcodeBuild", "containerRuntime", "localAI", "mediaProcessing",
                           "sustainedCompute"};
    for (std::size_t i = 0; i < allWorkloadRoles.size(); ++i) {
        EXPECT_EQ(rawValue(allWorkloadRoles[i]), roles[i]);
        EXPECT_EQ(workloadRoleFromRawValue(roles[i]), allWorkloadRoles[i]);
    }
    EXPECT_EQ(workloadRoleFromRawValue("LocalAI"), std::nullopt);
    EXPECT_EQ(signatureMaturityFromRawValue("mature"), SignatureMaturity::mature);
    EXPECT_EQ(signatureMaturityFromRawValue("Mature"), std::nullopt);
    EXPECT_EQ(workloadActivityStateFromRawValue("recentlyObserved"), WorkloadActivityState::recentlyObserved);
    EXPECT_EQ(workloadActivityStateFromRawValue("recently_observed"), std::nullopt);
}

// fields supplies the confidence and occurrenceCount pair. activity, if given, must begin with a
// comma; with no activity the document has no activityState key at all.
std::string matchJSON(std::string_view fields, std::string_view activity = "") {
    return R"({"role":"localAI","displayName":"Local AI Models",)" + std::string(fields) +
           R"(,"maturity":"mature","matchedExecutables":["ollama"],"reasonCodes":["known_executable_set"],)"
           R"("observedAt":99)" +
           std::string(activity) + "}";
}

// Covers the extreme values: an observedAt of UINT64_MAX, the highest occurrence count, repeated
// and empty executables, and reason codes left out of Fields.
TEST(WorkloadSignatureMatchCodingTest, RoundTripsInBothFormats) {
    const WorkloadSignatureMatch match{
        WorkloadSignatureMatch::Fields{.role = WorkloadRole::sustainedCompute,
                                       .displayName = "Sustained Compute",
                                       .confidence = 0.75,
                                       .occurrenceCount = 1'000'000,
                                       .maturity = SignatureMaturity::learning,
                                       .matchedExecutables = {"a", "", "a"},
                                       .observedAt = MonotonicInstant{UINT64_MAX},
                                       .activityState = WorkloadActivityState::recentlyObserved}};
    EXPECT_EQ(decodeJSON<WorkloadSignatureMatch>(encodeJSON(match)), match);
    EXPECT_EQ(decodePropertyList<WorkloadSignatureMatch>(encodePropertyList(match)), match);
    // The exact encoder output: keys in declaration order, with activityState written even though
    // the decoder does not require it.
    EXPECT_EQ(
        encodeJSON(makeMatch()),
        R"({"role":"xcodeBuild","displayName":"Builds","confidence":0.5,"occurrenceCount":3,)"
        R"("maturity":"recurring","matchedExecutables":["clang"],"reasonCodes":["known_executable_set"],)"
        R"("observedAt":9,"activityState":"active"})");
}

// A missing or null activityState decodes as active; any other state must be given by name.
TEST(WorkloadSignatureMatchCodingTest, DecoderDefaultsActivityAndNormalisesAgain) {
    const auto base = R"("confidence":0.5,"occurrenceCount":4)";
    EXPECT_EQ(decodeJSON<WorkloadSignatureMatch>(matchJSON(base)).activityState(),
              WorkloadActivityState::active);
    EXPECT_EQ(decodeJSON<WorkloadSignatureMatch>(matchJSON(base, R"(,"activityState":null)")).activityState(),
              WorkloadActivityState::active);
    EXPECT_EQ(decodeJSON<WorkloadSignatureMatch>(matchJSON(base, R"(,"activityState":"recentlyObserved")"))
                  .activityState(),
              WorkloadActivityState::recentlyObserved);

    // Decoding clamps too: confidence 3 becomes 1 and occurrenceCount -5 becomes 0. The same
    // document, turned into a property list via readJSON and writePropertyListDocument, must
    // decode to the same value, so both decoders normalise.
    const auto clamped =
        decodeJSON<WorkloadSignatureMatch>(matchJSON(R"("confidence":3,"occurrenceCount":-5)"));
    EXPECT_EQ(decodePropertyList<WorkloadSignatureMatch>(
                  writePropertyListDocument(readJSON(matchJSON(R"("confidence":3,"occurrenceCount":-5)")))),
              clamped);
    EXPECT_EQ(clamped.activityState(), WorkloadActivityState::active);
    EXPECT_EQ(clamped.confidence(), 1.0);
    EXPECT_EQ(clamped.occurrenceCount(), 0);
    // A clamped whole-number confidence is written as "1.0", with a decimal point, not as "1".
    EXPECT_NE(encodeJSON(clamped).find(R"("confidence":1.0,)"), std::string::npos) << encodeJSON(clamped);

    // Builds a JSON array of 40 strings of 200 'x', used for both lists, to exceed every text and
    // count limit in one document.
    std::string executables = "[";
    for (int i = 0; i < 40; ++i) {
        executables += (i == 0 ? "\"" : ",\"") + repeated("x", 200) + "\"";
    }
    executables += "]";
    const auto bounded = decodeJSON<WorkloadSignatureMatch>(
        R"({"role":"mediaProcessing","displayName":")" + repeated("n", 200) +
        R"(","confidence":0.5,"occurrenceCount":2000000,"maturity":"recurring","matchedExecutables":)" +
        executables + R"(,"reasonCodes":)" + executables + R"(,"observedAt":1})");
    // Each limit applied by the decoder: name 120 characters, count 1,000,000, 32 executables and
    // 16 reason codes, each entry cut to 120.
    EXPECT_EQ(bounded.displayName(), repeated("n", 120));
    EXPECT_EQ(bounded.occurrenceCount(), 1'000'000);
    EXPECT_EQ(bounded.matchedExecutables(), std::vector<std::string>(32, repeated("x", 120)));
    EXPECT_EQ(bounded.reasonCodes(), std::vector<std::string>(16, repeated("x", 120)));
}

// In order: unknown activityState, string confidence, fractional occurrenceCount, missing
// occurrenceCount, role in the wrong letter case, unknown maturity, and missing reasonCodes.
// Unlike activityState, reasonCodes has no default.
TEST(WorkloadSignatureMatchCodingTest, RejectsMalformedDocuments) {
    const auto base = R"("confidence":0.5,"occurrenceCount":4)";
    const std::string failing[] = {
        matchJSON(base, R"(,"activityState":"running")"),
        matchJSON(R"("confidence":"high","occurrenceCount":4)"),
        matchJSON(R"("confidence":0.5,"occurrenceCount":4.5)"),
        matchJSON(R"("confidence":0.5)"),
        R"({"role":"LocalAI","displayName":"x","confidence":0.5,"occurrenceCount":4,"maturity":"mature",)"
        R"("matchedExecutables":[],"reasonCodes":[],"observedAt":1})",
        R"({"role":"localAI","displayName":"x","confidence":0.5,"occurrenceCount":4,"maturity":"old",)"
        R"("matchedExecutables":[],"reasonCodes":[],"observedAt":1})",
        R"({"role":"localAI","displayName":"x","confidence":0.5,"occurrenceCount":4,"maturity":"mature",)"
        R"("matchedExecutables":[],"observedAt":1})",
    };
    for (const auto& json : failing) {
        EXPECT_THROW(decodeJSON<WorkloadSignatureMatch>(json), DecodingError) << json;
    }
}

// A map keyed by role is encoded as one flat array of alternating role raw value and number. The
// order follows the map's ordering, which puts xcodeBuild before localAI even though it was
// inserted second.
TEST(WorkloadRoleMapCodingTest, IsAFlatArrayOfRoleAndValue) {
    const std::map<WorkloadRole, std::int64_t> counts{{WorkloadRole::localAI, 3},
                                                      {WorkloadRole::xcodeBuild, 7}};
    EXPECT_EQ(encodeJSON(counts), R"(["xcodeBuild",7,"localAI",3])");
    using Counts = std::map<WorkloadRole, std::int64_t>;
    EXPECT_EQ(decodeJSON<Counts>(encodeJSON(counts)), counts);
    EXPECT_EQ(decodePropertyList<Counts>(encodePropertyList(counts)), counts);
    EXPECT_EQ(decodeJSON<Counts>("[]"), Counts{});
    // A repeated role is accepted and the later value wins: 1 then 2 leaves 2.
    EXPECT_EQ(decodeJSON<Counts>(R"(["localAI",1,"localAI",2])"), (Counts{{WorkloadRole::localAI, 2}}));
    // Rejected: an odd-length array, an unknown role, an object instead of an array, and a pair
    // with the value before the role.
    for (const std::string_view json :
         {R"(["localAI"])", R"(["gaming",1])", R"({"localAI":1})", R"([1,"localAI"])"}) {
        EXPECT_THROW(decodeJSON<Counts>(json), DecodingError) << json;
    }
}

} // namespace
} // namespace orvella::workload_signature_match_tests
