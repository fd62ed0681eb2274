// Process impacts on counter series at a 2 s cadence on a hand-moved clock.
#include "AnalyticsFixtures.hpp"

#include <ThermalCore/ProcessImpactEngine.hpp>
#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::process_impact_engine_tests {
namespace {

using namespace analytics_testing;
using ::testing::ElementsAre;

// Checks per-process impact scoring over successive counter snapshots. The engine remembers each
// identity's previous counters and the time of the last pass. A process is scored only on a pass
// that follows one where it was seen, from counter deltas over the clamped interval. A smoothed
// sustained score and a recurrence average carry over between passes. The fixture's pass moves the
// clock and every series by the same interval before updating, and the configuration supplies the
// processor count, total memory and sustained time constant.
constexpr std::uint64_t memory = 10'000'000'000;

class ProcessImpactEngineTests : public ::testing::Test {
protected:
    // Eight processors, 10 GB of memory and a 120 s sustained time constant.
    ProcessImpactEngine engine{ProcessImpactConfiguration(8, memory, 120)};
    ManualMonotonicClock clock{1'000 * nanosecondsPerSecond};

    // One pass: every series advances by the interval, the clock too.
    std::vector<ProcessImpact> pass(std::vector<ProcessSeries>& series, double seconds,
                                    ProductThermalState state = ProductThermalState::nominal) {
        clock.advance(Duration::seconds(seconds));
        for (auto& process : series) {
            process.advance(seconds);
        }
        // Every sample is at 50 °C; only the thermal state varies.
        return engine.update(countersOf(series), sample(clock, 50.0, state));
    }
};

// One of eight processors fully busy, 1 % of memory.
ProcessSeries compiler(std::int32_t pid = 100, bool instructions = true) {
    ProcessSeries process(pid, "clang", std::nullopt, instructions);
    // Over a 2 s pass this measures as 0.125, one of the eight processors.
    process.cpuNanoseconds = 1e9;
    process.counters.residentBytes = memory / 100;
    return process;
}

TEST_F(ProcessImpactEngineTests, ScoresAProcessFromItsSecondPass) {
    std::vector<ProcessSeries> series{compiler()};
    for (int pid = 200; pid < 500; ++pid) {
        series.emplace_back(pid, "idle");
    }
    // The first pass only records counters, so 301 identities are tracked but none is scored.
    EXPECT_TRUE(engine.update(countersOf(series), sample(clock, 50.0)).empty());
    EXPECT_EQ(engine.trackedProcessCount(), 301u);

    const auto impacts = pass(series, 2);
    // Only the 20 highest-ranked impacts are returned.
    ASSERT_EQ(impacts.size(), 20u);
    const ProcessImpact& leader = impacts[0];
    EXPECT_EQ(leader.identity.executableName(), "clang");
    EXPECT_EQ(leader.cpuFraction, 0.125);
    // 0.58 × 0.125 for CPU plus 0.14 × 0.01 for memory gives 0.0725 + 0.0014 = 0.0739.
    EXPECT_NEAR(leader.currentScore, 0.0739, 1e-12);
    // The sustained average holds no value yet, so it takes the first score unchanged.
    EXPECT_EQ(leader.sustainedScore, leader.currentScore);
    EXPECT_NEAR(leader.thermalAssociation, 0.0739 * 0.25, 1e-12);
    EXPECT_EQ(leader.recurrenceScore, 0);
    // 0.75 is the confidence at nominal, with instruction counters, over a full 2 s interval, as
    // the confidence tables below show.
    EXPECT_EQ(leader.confidence, 0.75);
    EXPECT_EQ(leader.memoryBytes, memory / 100);
    // 12.5 % shows as 13 and 0.0739 shows as 7 of 100, each rounded to the nearest whole number.
    EXPECT_THAT(leader.evidence, ElementsAre("CPU 13%", "Sustained 7/100"));
    for (const auto& impact : impacts) {
        EXPECT_EQ(impact.sustainedScore, impact.currentScore);
    }
}

TEST_F(ProcessImpactEngineTests, SmoothsTheSustainedScoreOverPasses) {
    std::vector<ProcessSeries> series{compiler()};
    engine.update(countersOf(series), sample(clock, 50.0));
    pass(series, 2);
    series[0].cpuNanoseconds = 8e9; // now all eight processors
    const auto impacts = pass(series, 2);
    // This is the weight of a 120 s average over 2 s; the current score is 0.58 × 1 + 0.14 × 0.01
    // = 0.5814.
    const double alpha = 1 - std::exp(-2.0 / 120);
    const double current = 0.58 + 0.14 * 0.01;
    EXPECT_NEAR(impacts[0].currentScore, current, 1e-12);
    EXPECT_NEAR(impacts[0].sustainedScore, alpha * current + (1 - alpha) * 0.0739, 1e-12);
    EXPECT_THAT(impacts[0].evidence, ElementsAre("CPU 100%", "Sustained 8/100"));
}

TEST_F(ProcessImpactEngineTests, WakeupsAndIOSaturateAndAddEvidenceAboveTheirThresholds) {
    ProcessSeries busy(1, "busy");
    busy.wakeups = 1000;
    busy.bytesRead = 30'000'000;
    busy.bytesWritten = 20'000'000;
    ProcessSeries quiet(2, "quiet");
    quiet.wakeups = 10;
    quiet.bytesRead = 1'000'000;
    std::vector<ProcessSeries> series{busy, quiet};
    engine.update(countersOf(series), sample(clock, 50.0));
    const auto impacts = pass(series, 2);
    ASSERT_EQ(impacts.size(), 2u);
    const double ioScore = std::log(50'000'001.0) / std::log(100'000'001.0);
    EXPECT_NEAR(ioScore, 0.962, 5e-4);
    // With no CPU and no memory, 1000 wakeups/s reach the saturated score of 1, and 50 MB/s gives
    // about 0.962 on a log scale that reaches 1 at 100 MB/s; both are weighted 0.14, giving about
    // 0.275, shown as 27.
    EXPECT_NEAR(impacts[0].currentScore, 0.14 * 1 + 0.14 * ioScore, 1e-12);
    EXPECT_THAT(impacts[0].evidence,
                ElementsAre("CPU 0%", "Sustained 27/100", "1000 wakeups/s", "50 MB/s I/O"));
    // 10 wakeups/s and 1 MB/s are no evidence yet.
    EXPECT_THAT(impacts[1].evidence, ElementsAre("CPU 0%", "Sustained 16/100"));
}

TEST_F(ProcessImpactEngineTests, ClampsTheElapsedTimeAndScalesConfidenceByIt) {
    // For the rate, the interval is clamped to 0.05–60 s; confidence is 0.75 scaled by the
    // measured interval over 2 s, capped at 1, so 1 s gives 0.375 and 0.05 s gives 0.01875.
    const struct {
        double seconds;
        double measuredSeconds;
        double confidence;
    } cases[] = {
        {2, 2, 0.75}, {1, 1, 0.375}, {0.01, 0.05, 0.01875}, {0, 0.05, 0.01875}, {300, 60, 0.75},
    };
    for (const auto& row : cases) {
        ProcessImpactEngine fresh(ProcessImpactConfiguration(8, memory, 120));
        ProcessSeries process(7, "worker");
        // Assigning a fresh engine forgets all tracked processes between rows.
        engine = fresh;
        std::vector<ProcessSeries> series{process};
        engine.update(countersOf(series), sample(clock, 50.0));
        clock.advance(Duration::seconds(row.seconds));
        series[0].counters.userTimeNanoseconds += 100'000'000; // 0.1 s of CPU in every case
        const auto impacts = engine.update(countersOf(series), sample(clock, 50.0));
        ASSERT_EQ(impacts.size(), 1u) << row.seconds;
        EXPECT_DOUBLE_EQ(impacts[0].cpuFraction, std::min(1.0, 0.1 / row.measuredSeconds / 8)) << row.seconds;
        EXPECT_DOUBLE_EQ(impacts[0].confidence, row.confidence) << row.seconds;
    }
}

TEST_F(ProcessImpactEngineTests, ConfidenceFollowsInstructionCountersAndTheThermalState) {
    const struct {
        ProductThermalState state;
        bool instructions;
        double confidence;
    } cases[] = {
        {ProductThermalState::critical, false, 0.82},
        {ProductThermalState::critical, true, 1.0},
        {ProductThermalState::nominal, false, 0.82 * 0.75},
        {ProductThermalState::unavailable, true, 0.75},
        {ProductThermalState::fair, true, 1.0},
    };
    for (const auto& row : cases) {
        engine = ProcessImpactEngine(ProcessImpactConfiguration(8, memory, 120));
        std::vector<ProcessSeries> series{compiler(100, row.instructions)};
        engine.update(countersOf(series), sample(clock, 50.0));
        const auto impacts = pass(series, 2, row.state);
        ASSERT_EQ(impacts.size(), 1u);
        EXPECT_DOUBLE_EQ(impacts[0].confidence, row.confidence);
    }
}

TEST_F(ProcessImpactEngineTests, RemembersHeatOnlyUnderThermalPressure) {
    // Sustained and current 0.2: thermal association (0.65 + 0.35) × 0.2 × 0.8 = 0.16 at a serious state.
    ProcessSeries process(9, "render");
    // A CPU fraction of 0.2/0.58 gives a current score of exactly 0.2, as the check below
    // confirms.
    process.cpuNanoseconds = 0.2 / 0.58 * 8e9;
    std::vector<ProcessSeries> series{process};
    engine.update(countersOf(series), sample(clock, 50.0));
    auto impacts = pass(series, 2, ProductThermalState::serious);
    EXPECT_NEAR(impacts[0].currentScore, 0.2, 1e-9);
    EXPECT_NEAR(impacts[0].thermalAssociation, 0.16, 1e-9);
    EXPECT_NEAR(impacts[0].recurrenceScore, 0.16, 1e-9); // an empty average takes its first sample

    impacts = pass(series, 2, ProductThermalState::serious);
    // A second serious pass averages 0.16 with 0.16 and stays there.
    EXPECT_NEAR(impacts[0].recurrenceScore, 0.16, 1e-9);
    impacts = pass(series, 2, ProductThermalState::fair);
    // Without pressure, the recurrence average decays by e^(−2/1800), an 1800 s constant over 2 s.
    const double decay = std::exp(-2.0 / 1800);
    EXPECT_NEAR(impacts[0].recurrenceScore, 0.16 * decay, 1e-9);
    EXPECT_LT(impacts[0].recurrenceScore, 0.16);
}

TEST_F(ProcessImpactEngineTests, CountersThatGoBackwardsCountAsNoActivity) {
    std::vector<ProcessSeries> series{compiler()};
    series[0].wakeups = 400;
    series[0].bytesRead = 5e6;
    engine.update(countersOf(series), sample(clock, 50.0));
    pass(series, 2);
    // The same identity reports smaller counters (a reset): zero deltas, memory still counts.
    clock.advance(Duration::seconds(2));
    // Counters lower than on the last pass count as zero deltas rather than wrapping around.
    ProcessCounters reset = series[0].counters;
    reset.userTimeNanoseconds = 0;
    reset.systemTimeNanoseconds = 0;
    reset.wakeups = 0;
    reset.bytesRead = 0;
    reset.bytesWritten = 0;
    auto impacts = engine.update(std::vector{reset}, sample(clock, 50.0));
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_EQ(impacts[0].cpuFraction, 0);
    // With zero deltas only memory remains: 0.14 × 0.01.
    EXPECT_NEAR(impacts[0].currentScore, 0.14 * 0.01, 1e-12);
    EXPECT_EQ(impacts[0].evidence.front(), "CPU 0%");

    // A reused process identifier with a new start time is a new process: unscored on its first pass.
    clock.advance(Duration::seconds(2));
    ProcessCounters reused = series[0].counters;
    // The same pid with a different start time is a different identity, so the old entry is
    // dropped and the new one is only recorded.
    reused.identity = identity(100, 1'800'000'000, "clang");
    EXPECT_TRUE(engine.update(std::vector{reused}, sample(clock, 50.0)).empty());
    EXPECT_EQ(engine.trackedProcessCount(), 1u);
}

TEST_F(ProcessImpactEngineTests, SumsOfCountersSaturateAndHugeRatesStayWithinTheIntegerRange) {
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    ProcessCounters counters = compiler().counters;
    engine.update(std::vector{counters}, sample(clock, 50.0));
    clock.advance(Duration::seconds(2));
    // The sum of user and system time saturates at the uint64 maximum rather than wrapping.
    counters.userTimeNanoseconds = largest; // user + system stays at the largest value
    counters.systemTimeNanoseconds = largest;
    counters.bytesRead = largest;
    counters.bytesWritten = largest;
    counters.wakeups = largest;
    counters.residentBytes = largest;
    const auto impacts = engine.update(std::vector{counters}, sample(clock, 50.0));
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_EQ(impacts[0].cpuFraction, 1.0);
    EXPECT_EQ(impacts[0].currentScore, 1.0);
    EXPECT_EQ(impacts[0].memoryBytes, largest);
    // Over 2 s the saturated counts come to about 9.22 × 10^18 per second: the wakeup rate reaches
    // 2^63 as a double and clamps to the int64 maximum, and the summed I/O divided by 10^6 rounds
    // to 9223372036855 MB/s.
    EXPECT_THAT(impacts[0].evidence, ElementsAre("CPU 100%", "Sustained 100/100",
                                                 "9223372036854775807 wakeups/s", "9223372036855 MB/s I/O"));
}

TEST_F(ProcessImpactEngineTests, AProcessMissingFromOnePassStartsOver) {
    std::vector<ProcessSeries> both{compiler(1), compiler(2)};
    engine.update(countersOf(both), sample(clock, 50.0));
    EXPECT_EQ(pass(both, 2).size(), 2u);

    std::vector<ProcessSeries> one{both[0]};
    // A pass without pid 2 drops it from tracking.
    EXPECT_EQ(pass(one, 2).size(), 1u);
    EXPECT_EQ(engine.trackedProcessCount(), 1u);

    both[0] = one[0];
    // pid 2 returns but was forgotten, so only pid 1, which was seen in both passes, is scored.
    const auto impacts = pass(both, 2);
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_EQ(impacts[0].identity.pid(), 1);
}

TEST_F(ProcessImpactEngineTests, AnEmptyPassForgetsEveryProcessButKeepsTheClock) {
    std::vector<ProcessSeries> series{compiler()};
    engine.update(countersOf(series), sample(clock, 50.0));
    clock.advance(Duration::seconds(2));
    EXPECT_TRUE(engine.update({}, sample(clock, 50.0)).empty());
    EXPECT_EQ(engine.trackedProcessCount(), 0u);
    // The last timestamp still moves, so the next interval is measured from this empty pass.
    EXPECT_EQ(engine.lastTimestamp(), clock.now());
}

TEST_F(ProcessImpactEngineTests, EqualRanksKeepTheOrderOfTheCountersAndOnlyTwentyRemain) {
    std::vector<ProcessSeries> series;
    for (std::int32_t pid = 30; pid > 0; --pid) {
        series.push_back(compiler(pid));
    }
    // Index 25 holds pid 5, since the pids run from 30 down to 1.
    series[25].cpuNanoseconds = 2e9; // pid 5 leads
    engine.update(countersOf(series), sample(clock, 50.0));
    const auto impacts = pass(series, 2);
    ASSERT_EQ(impacts.size(), 20u);
    EXPECT_EQ(impacts[0].identity.pid(), 5);
    for (std::size_t i = 1; i < impacts.size(); ++i) {
        // Ties keep input order (pid 30, then 29, and so on), so the 20 kept are the leader plus
        // pids 30 down to 12.
        EXPECT_EQ(impacts[i].identity.pid(), 31 - static_cast<std::int32_t>(i)) << i;
    }
}

TEST_F(ProcessImpactEngineTests, AClockThatDoesNotAdvanceCountsAsTheShortestInterval) {
    std::vector<ProcessSeries> series{compiler()};
    engine.update(countersOf(series), sample(clock, 50.0));
    series[0].counters.userTimeNanoseconds += 10'000'000;
    // This pass is at the same instant as the last one, so the interval is raised to 0.05 s
    // instead of dividing by zero.
    const auto impacts = engine.update(countersOf(series), sample(clock, 50.0));
    ASSERT_EQ(impacts.size(), 1u);
    // 0.01 s of CPU over 0.05 s across 8 processors is 0.025.
    EXPECT_DOUBLE_EQ(impacts[0].cpuFraction, 0.01 / 0.05 / 8);
    EXPECT_TRUE(std::isfinite(impacts[0].currentScore));
}

TEST(ProcessImpactConfigurationTests, RaisesEveryValueToItsFloor) {
    // The processor count, memory and time constant are each raised to at least 1; a NaN or
    // infinite time constant falls back to 120 s.
    EXPECT_EQ(ProcessImpactConfiguration(0, 0, 0.5), ProcessImpactConfiguration(1, 1, 1));
    EXPECT_EQ(ProcessImpactConfiguration(-3, 5, std::numeric_limits<double>::quiet_NaN()),
              ProcessImpactConfiguration(1, 5, 120));
    EXPECT_EQ(ProcessImpactConfiguration(8, 5, std::numeric_limits<double>::infinity())
                  .sustainedTimeConstantSeconds,
              120);
    EXPECT_EQ(ProcessImpactConfiguration(8, 5, 300).sustainedTimeConstantSeconds, 300);
}

} // namespace
} // namespace orvella::process_impact_engine_tests
