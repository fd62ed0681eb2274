// Workload recognition over application lists, pass by pass.
#include <WorkloadSignatures/WorkloadSignatureCatalog.hpp>
#include <WorkloadSignatures/WorkloadSignatureEngine.hpp>
#include <cstdint>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace orvella {
namespace {

using ::testing::ElementsAre;

// One second in the units MonotonicInstant takes, so at(n) is n seconds and adding 1 to a multiple
// of it steps one unit past that second.
constexpr std::uint64_t second = 1'000'000'000;

// Builds an impact that carries only an executable name and its current and sustained scores;
// every other score is zero, so only these inputs vary between cases.
ProcessImpact application(const std::string& executable, double current, double sustained) {
    // Shared by every call in the test process, so each impact gets a different startTimeSeconds,
    // even when two impacts have the same executable name.
    static std::uint64_t nextIdentifier = 1;
    return ProcessImpact{
        .identity = ProcessIdentity{ProcessIdentity::Fields{
            .pid = -1,
            .startTimeSeconds = nextIdentifier++,
            .executableName = executable,
        }},
        .currentScore = current,
        .sustainedScore = sustained,
        .thermalAssociation = 0,
        .recurrenceScore = 0,
        .confidence = 0,
        .cpuFraction = 0,
        .memoryBytes = 0,
        .evidence = {},
    };
}

MonotonicInstant at(std::uint64_t seconds) {
    return MonotonicInstant(seconds * second);
}

// A single xcodebuild process seen for the first time is matched by name with one occurrence, so
// it stays a learning-stage candidate rather than an active workload.
TEST(WorkloadSignatureEngineTests, FirstBuildIsALearningCandidate) {
    WorkloadSignatureEngine engine;
    const auto matches = engine.update(std::vector{application("xcodebuild", 0.5, 0.3)}, at(100));
    ASSERT_EQ(matches.size(), 1u);
    const auto& match = matches[0];
    EXPECT_EQ(match.role(), WorkloadRole::xcodeBuild);
    EXPECT_EQ(match.displayName(), "Xcode Build");
    // The expected confidence for current 0.5 and sustained 0.3 with single-process and
    // first-observation reasons; any change to how the engine weighs those inputs changes this
    // value.
    EXPECT_DOUBLE_EQ(match.confidence(), 0.54375);
    EXPECT_EQ(match.occurrenceCount(), 1);
    EXPECT_EQ(match.maturity(), SignatureMaturity::learning);
    EXPECT_EQ(match.activityState(), WorkloadActivityState::candidate);
    EXPECT_EQ(match.observedAt(), at(100));
    EXPECT_THAT(match.matchedExecutables(), ElementsAre("xcodebuild"));
    // Reason codes come in a fixed order: how the match was made, the process pattern, whether it
    // was seen before, and then the recognition outcome.
    EXPECT_THAT(match.reasonCodes(), ElementsAre("known_executable_set", "single_process_pattern",
                                                 "first_observation", "recognition_candidate"));
    // The pass also records one occurrence for the role in the engine's memory, which is the value
    // the stores save and load.
    EXPECT_EQ(engine.memory().occurrences,
              (std::map<WorkloadRole, std::int64_t>{{WorkloadRole::xcodeBuild, 1}}));
}

// Two processes from the same executable set confirm the workload in one pass, even at low scores
// and on a first sighting.
TEST(WorkloadSignatureEngineTests, TwoMatchedApplicationsConfirmAtOnce) {
    WorkloadSignatureEngine engine;
    const auto matches = engine.update(
        std::vector{application("xcodebuild", 0.05, 0.03), application("Clang", 0.04, 0.04)}, at(1));
    ASSERT_EQ(matches.size(), 1u);
    // Confidence stays under 0.6, yet the match is active: the multi-process pattern confirms it,
    // not the confidence.
    EXPECT_LT(matches[0].confidence(), 0.6);
    EXPECT_EQ(matches[0].activityState(), WorkloadActivityState::active);
    // Executables are not listed in input order: Clang, passed second, comes first.
    EXPECT_THAT(matches[0].matchedExecutables(), ElementsAre("Clang", "xcodebuild"));
    EXPECT_THAT(matches[0].reasonCodes(), ElementsAre("known_executable_set", "multi_process_pattern",
                                                      "first_observation", "recognition_confirmed"));
}

// Matching takes the whole name and ignores letter case, and the current score must reach the
// workload's minimum; each row uses a fresh engine, so no occurrence carries over.
TEST(WorkloadSignatureEngineTests, NamesMatchWholeIgnoringLetterCaseAboveTheMinimumScore) {
    const struct {
        const char* executable;
        double score;
        bool matches;
    } cases[] = {
        {"XcodeBuild", 0.5, true}, {"xcodebuild-15", 0.5, false},     {"clang", 0.025, true},
        {"clang", 0.02, false},    {"ollama", 0.035, true},           {"ollama", 0.034, false},
        {"LM Studio", 0.2, true},  {"com.docker.backend", 0.2, true},
    };
    for (const auto& row : cases) {
        WorkloadSignatureEngine engine;
        const auto matches = engine.update(std::vector{application(row.executable, row.score, 0.0)}, at(1));
        // An open-set match is not a known workload, so it counts as no match for these rows.
        const bool known = !matches.empty() && matches[0].role() != WorkloadRole::sustainedCompute;
        EXPECT_EQ(known, row.matches) << row.executable << " " << row.score;
        if (known) {
            // A match reports the name as the process gave it, letter case included.
            EXPECT_THAT(matches[0].matchedExecutables(), ElementsAre(row.executable));
        }
    }
}

TEST(WorkloadSignatureEngineTests, OpenSetLooksAtTheBusiestApplicationWhenNoKnownWorkloadMatches) {
    WorkloadSignatureEngine engine;
    // A build tool below its minimum does not count; the busiest application leads the open set.
    const std::vector impacts{application("clang", 0.02, 0.01), application("renderer", 0.4, 0.5),
                              application("encoder", 0.4, 0.2)};
    // Clang at 0.02 is below its minimum; renderer and encoder tie on current score, and renderer,
    // with the higher sustained score, is the only executable reported.
    const auto first = engine.update(impacts, at(2));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].role(), WorkloadRole::sustainedCompute);
    EXPECT_EQ(first[0].displayName(), "Sustained Compute");
    EXPECT_DOUBLE_EQ(first[0].confidence(), 0.55);
    EXPECT_THAT(first[0].matchedExecutables(), ElementsAre("renderer"));
    // Open-set matches carry no executable-set or observation reason, only the load reason and the
    // outcome.
    EXPECT_THAT(first[0].reasonCodes(), ElementsAre("open_set_sustained_load", "recognition_candidate"));
    EXPECT_EQ(first[0].activityState(), WorkloadActivityState::candidate);

    // Occurrences two and three: confirmed from the third on.
    engine.update({}, at(4));
    // The empty passes between loaded passes end each occurrence, so the passes at 6 and 10 count
    // as the second and third; without them the load would be one continuing occurrence.
    engine.update(impacts, at(6));
    engine.update({}, at(8));
    const auto third = engine.update(impacts, at(10));
    ASSERT_FALSE(third.empty());
    EXPECT_EQ(third[0].occurrenceCount(), 3);
    // Three occurrences confirm an open-set match that a first sighting leaves as a candidate.
    EXPECT_EQ(third[0].activityState(), WorkloadActivityState::active);
    EXPECT_THAT(third[0].reasonCodes(), ElementsAre("open_set_sustained_load", "recognition_confirmed"));
}

TEST(WorkloadSignatureEngineTests, OpenSetNeedsSustainedLoadAndStaysACandidateBelowHalfConfidence) {
    // Fifty remembered occurrences rule out the count as the reason the result stays a candidate,
    // so confidence alone decides it.
    WorkloadSignatureEngine engine(WorkloadSignatureMemory(1, {{WorkloadRole::sustainedCompute, 50}}));
    const auto weak = engine.update(std::vector{application("renderer", 0.9, 0.3)}, at(1));
    ASSERT_EQ(weak.size(), 1u);
    // Current 0.9 with sustained 0.3 gives 0.47, which is under one half, so the match stays a
    // candidate despite the count.
    EXPECT_DOUBLE_EQ(weak[0].confidence(), 0.47);
    EXPECT_EQ(weak[0].activityState(), WorkloadActivityState::candidate);

    WorkloadSignatureEngine idle;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A sustained score of 0.149 is too little for the open set, however high the current score.
    EXPECT_TRUE(idle.update(std::vector{application("renderer", 0.9, 0.149)}, at(1)).empty());
    // A NaN sustained score fails the same check and reports nothing.
    EXPECT_TRUE(idle.update(std::vector{application("renderer", 0.9, nan)}, at(2)).empty());
    // Passes with no match leave the memory with no role entry at all.
    EXPECT_TRUE(idle.memory().occurrences.empty());
}

TEST(WorkloadSignatureEngineTests, CountsAnOccurrenceOnlyWhenAWorkloadReturns) {
    WorkloadSignatureEngine engine;
    const std::vector build{application("swift-frontend", 0.3, 0.3)};
    engine.update(build, at(2));
    // A second consecutive pass with the workload continues the same occurrence, so the count
    // stays at 1.
    engine.update(build, at(4));
    EXPECT_EQ(engine.memory().occurrences.at(WorkloadRole::xcodeBuild), 1);
    // One pass below the minimum, then back: a new occurrence.
    engine.update(std::vector{application("swift-frontend", 0.01, 0.01)}, at(6));
    // After a pass below the minimum, the return counts as occurrence two, and its reasons say
    // recurring rather than first.
    const auto back = engine.update(build, at(8));
    EXPECT_EQ(engine.memory().occurrences.at(WorkloadRole::xcodeBuild), 2);
    EXPECT_THAT(back[0].reasonCodes()[2], "recurring_observation");
}

TEST(WorkloadSignatureEngineTests, RememberedCountsCarryMaturityAcrossRestarts) {
    // Seven occurrences are loaded as if from a store, and no workload is active when the engine
    // starts.
    WorkloadSignatureEngine engine(WorkloadSignatureMemory(1, {{WorkloadRole::xcodeBuild, 7}}));
    // The first match after a start is a new occurrence: loaded states are inactive.
    const auto matches = engine.update(std::vector{application("ibtool", 0.03, 0.03)}, at(1));
    ASSERT_EQ(matches.size(), 1u);
    // The remembered 7 plus this pass make 8, enough to be mature and to be active on the count
    // alone.
    EXPECT_EQ(matches[0].occurrenceCount(), 8);
    EXPECT_EQ(matches[0].maturity(), SignatureMaturity::mature);
    EXPECT_EQ(matches[0].activityState(), WorkloadActivityState::active);
    // The memory now holds 8, so a later save keeps the new count.
    EXPECT_EQ(engine.memory(), WorkloadSignatureMemory(1, {{WorkloadRole::xcodeBuild, 8}}));

    const struct {
        std::int64_t count;
        SignatureMaturity maturity;
    } maturities[] = {{0, SignatureMaturity::learning},
                      {1, SignatureMaturity::learning},
                      {2, SignatureMaturity::recurring},
                      {6, SignatureMaturity::recurring},
                      {7, SignatureMaturity::mature}};
    // Each row stores a count and then matches once more, so the occurrence count is the stored
    // count plus 1: 1 and 2 are learning, 3 through 7 are recurring, and 8 is mature.
    for (const auto& row : maturities) {
        WorkloadSignatureEngine remembered(WorkloadSignatureMemory(1, {{WorkloadRole::localAI, row.count}}));
        const auto match = remembered.update(std::vector{application("ollama", 0.5, 0.5)}, at(1));
        EXPECT_EQ(match[0].maturity(), row.maturity) << row.count + 1;
    }
}

TEST(WorkloadSignatureEngineTests, ReportsAVanishedWorkloadForTenMinutes) {
    WorkloadSignatureEngine engine;
    const auto original = engine.update(std::vector{application("ffmpeg", 0.6, 0.6)}, at(1000));
    ASSERT_EQ(original.size(), 1u);

    // Six hundred seconds after the last match, with nothing running, the workload is still
    // reported as recently observed, keeping the time and the confidence of that match.
    const auto recent = engine.update({}, at(1600));
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].activityState(), WorkloadActivityState::recentlyObserved);
    EXPECT_EQ(recent[0].observedAt(), at(1000));
    EXPECT_EQ(recent[0].confidence(), original[0].confidence());
    // The earlier reasons are kept, and one more is appended after them.
    EXPECT_EQ(recent[0].reasonCodes().back(), "recently_observed_not_currently_confirmed");
    EXPECT_EQ(recent[0].reasonCodes().size(), original[0].reasonCodes().size() + 1);

    // One unit past the 600 seconds, the workload is dropped.
    EXPECT_TRUE(engine.update({}, MonotonicInstant(1600 * second + 1)).empty());
    // A clock earlier than the last match reports nothing either.
    EXPECT_TRUE(engine.update({}, at(999)).empty());
}

TEST(WorkloadSignatureEngineTests, OrdersActiveThenCandidatesThenRecentlyObserved) {
    // Five remembered localAI occurrences make jan's sixth sighting active; docker is a first
    // sighting and so a candidate; ffmpeg, seen only in the previous pass, is recently observed.
    WorkloadSignatureEngine engine(WorkloadSignatureMemory(1, {{WorkloadRole::localAI, 5}}));
    engine.update(std::vector{application("ffmpeg", 0.9, 0.9)}, at(1));
    const auto matches =
        engine.update(std::vector{application("docker", 0.05, 0.05), application("jan", 0.05, 0.05)}, at(3));
    // Results are ordered by activity state, not by input order.
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].role(), WorkloadRole::localAI); // confirmed by its count
    EXPECT_EQ(matches[0].activityState(), WorkloadActivityState::active);
    EXPECT_EQ(matches[1].role(), WorkloadRole::containerRuntime);
    EXPECT_EQ(matches[1].activityState(), WorkloadActivityState::candidate);
    EXPECT_EQ(matches[2].role(), WorkloadRole::mediaProcessing);
    EXPECT_EQ(matches[2].activityState(), WorkloadActivityState::recentlyObserved);
}

TEST(WorkloadSignatureEngineTests, AnEmptyPassHoldsOnlyRecentlyObservedMatches) {
    WorkloadSignatureEngine engine;
    // An empty first pass has nothing to recall, so it reports nothing.
    EXPECT_TRUE(engine.update({}, at(1)).empty());
    engine.update(std::vector{application("containerd", 0.5, 0.5), application("mlx_lm", 0.5, 0.5)}, at(2));
    // Both workloads matched in the previous pass come back as recently observed, and neither is
    // active or a candidate.
    const auto matches = engine.update({}, at(4));
    ASSERT_EQ(matches.size(), 2u);
    for (const auto& match : matches) {
        EXPECT_EQ(match.activityState(), WorkloadActivityState::recentlyObserved);
    }
}

TEST(WorkloadSignatureEngineTests, NonFiniteScoresCountAsNothingInTheConfidence) {
    WorkloadSignatureEngine engine;
    const double infinity = std::numeric_limits<double>::infinity();
    // The expected sum has no term from the infinite current score: the confidence stays finite,
    // and only the sustained 0.1 adds to the fixed terms.
    const auto matches = engine.update(std::vector{application("handbrakecli", infinity, 0.1)}, at(1));
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_DOUBLE_EQ(matches[0].confidence(), 0.25 + 0.05 + 0.01875);
}

TEST(WorkloadSignatureCatalogTests, ListsTheKnownWorkloadsInOrder) {
    const auto definitions = WorkloadSignatureCatalog::definitions();
    ASSERT_EQ(definitions.size(), 4u);
    EXPECT_EQ(definitions[0].role, WorkloadRole::xcodeBuild);
    EXPECT_EQ(definitions[0].minimumScore, 0.025);
    EXPECT_EQ(definitions[3].displayName, "Media Processing");
    for (const auto& definition : definitions) {
        // The lookup by role must agree with every definition's own display name.
        EXPECT_EQ(WorkloadSignatureCatalog::displayName(definition.role), definition.displayName);
    }
}

} // namespace
} // namespace orvella
