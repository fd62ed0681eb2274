// The cooling-history and host-history merges: keys, order and the even thinning.
#include <AppFeatures/Dashboard/CoolingHistoryMerger.hpp>
#include <AppFeatures/Dashboard/HostHistoryMerger.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace orvella {
namespace {

// A sample whose demand records which copy it is, so a test can tell which of two equal keys won.
CoolingHistorySample cooling(std::uint64_t timestamp, double wallTime, double mark = 0) {
    return CoolingHistorySample{CoolingHistorySample::Fields{.timestamp = MonotonicInstant{timestamp},
                                                             .wallTime = Date(wallTime),
                                                             .normalizedDemand = mark,
                                                             .phase = CoolingControlPhase::appleOwned}};
}

// Sample i gets timestamp 1000 + i and wall time 100 + i, so both keys rise together. For example,
// distinct(3) has timestamps 1000, 1001 and 1002.
std::vector<CoolingHistorySample> distinct(std::size_t count) {
    std::vector<CoolingHistorySample> samples;
    for (std::size_t i = 0; i < count; ++i) {
        samples.push_back(cooling(1000 + i, 100.0 + static_cast<double>(i)));
    }
    return samples;
}

// The positions (timestamp - 1000) of the kept samples of distinct(n).
std::vector<std::size_t> positionsKept(const std::vector<CoolingHistorySample>& merged) {
    std::vector<std::size_t> positions;
    for (const auto& sample : merged) {
        positions.push_back(static_cast<std::size_t>(sample.timestamp().rawValue() - 1000));
    }
    return positions;
}

// Returns 0 to count - 1 in ascending order, skipping every value listed in left. For example,
// allBut(5, {1, 3}) gives {0, 2, 4}.
std::vector<std::size_t> allBut(std::size_t count, std::vector<std::size_t> left) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::find(left.begin(), left.end(), i) == left.end()) {
            positions.push_back(i);
        }
    }
    return positions;
}

TEST(CoolingHistoryMergerTest, ThinsEvenlyKeepingBothEnds) {
    std::vector<std::size_t> evenPositions;
    // 600 even positions from 0 to 1198: thinning 1199 samples to 600 keeps every second one, both
    // ends included.
    for (std::size_t i = 0; i <= 1198; i += 2) {
        evenPositions.push_back(i);
    }
    struct Row {
        std::size_t count;
        std::int64_t limit;
        std::vector<std::size_t> kept;
    };
    // A limit of zero or below, or a count at the limit, keeps all samples, and a limit of one
    // keeps only the newest. Otherwise the dropped positions are spread out: 605 at 600 drops
    // five, 121 apart.
    const Row rows[] = {
        {601, 600, allBut(601, {300})},
        {605, 600, allBut(605, {60, 181, 302, 423, 544})},
        {1199, 600, evenPositions},
        {6, 3, {0, 3, 5}},
        {8, 3, {0, 4, 7}},
        {10, 4, {0, 3, 6, 9}},
        {3, 1, {2}},
        {1, 1, {0}},
        {4, 0, {0, 1, 2, 3}},
        {4, -5, {0, 1, 2, 3}},
        {5, 5, {0, 1, 2, 3, 4}},
        {0, 600, {}},
        {0, 1, {}},
    };
    for (const auto& row : rows) {
        // Tags any failure with the row's count and limit, since all rows run in one test.
        SCOPED_TRACE(testing::Message() << row.count << " samples at the limit " << row.limit);
        // Split across both lists, newest first, so the order must come from the merge.
        auto samples = distinct(row.count);
        std::reverse(samples.begin(), samples.end());
        // With 601 samples, previous holds the 300 newest and incremental the 301 oldest. For a
        // count of one, previous is empty.
        const std::vector<CoolingHistorySample> previous(samples.begin(), samples.begin() + row.count / 2);
        const std::vector<CoolingHistorySample> incremental(samples.begin() + row.count / 2, samples.end());
        EXPECT_EQ(positionsKept(CoolingHistoryMerger::merge(previous, incremental, row.limit)), row.kept);
    }
}

TEST(CoolingHistoryMergerTest, EqualKeysKeepTheLaterCopyAndEqualTimesStayApart) {
    const std::vector<CoolingHistorySample> previous{cooling(10, 50.0, 0.1), cooling(20, 60.0, 0.2),
                                                     cooling(20, 60.0, 0.25), cooling(30, 70.0, 0.3)};
    const std::vector<CoolingHistorySample> incremental{
        cooling(30, 70.0, 0.9), // the same key: the newer copy wins
        cooling(5, 60.0, 0.4),  // the same wall time, a smaller timestamp: kept, first
        cooling(20, 55.0, 0.5), // the same timestamp, another wall time: kept, in wall-time order
    };
    const auto merged = CoolingHistoryMerger::merge(previous, incremental, 600);
    // The order is by wall time, then timestamp, so (60.0, 5) precedes (60.0, 20). Inside
    // previous, the second (20, 60.0) copy, mark 0.25, beats 0.2.
    const std::vector<CoolingHistorySample> expected{cooling(10, 50.0, 0.1), cooling(20, 55.0, 0.5),
                                                     cooling(5, 60.0, 0.4), cooling(20, 60.0, 0.25),
                                                     cooling(30, 70.0, 0.9)};
    EXPECT_EQ(merged, expected);
}

TEST(CoolingHistoryMergerTest, ShuffledInputComesOutSortedAndWallTimesNoClockGivesStayOrdered) {
    auto samples = distinct(50);
    // A fixed seed keeps the shuffled order the same on every run.
    std::mt19937 random{7};
    std::shuffle(samples.begin(), samples.end(), random);
    // 50 samples are under the limit of 600, so nothing is thinned and only the sort is tested.
    const auto merged = CoolingHistoryMerger::merge(samples, {}, 600);
    EXPECT_EQ(positionsKept(merged), allBut(50, {}));

    // A NaN wall time sorts after every number and repeats of it collapse to one sample; -0 equals +0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto odd =
        CoolingHistoryMerger::merge({cooling(1, nan, 0.1), cooling(2, 0.0, 0.2)},
                                    {cooling(1, nan, 0.3), cooling(2, -0.0, 0.4), cooling(3, 1.0)}, 600);
    // Both keys (2, ±0) and (1, NaN) collapse to incremental's copies, marks 0.4 and 0.3, leaving
    // three samples.
    ASSERT_EQ(odd.size(), 3u);
    EXPECT_EQ(odd[0].normalizedDemand(), 0.4);
    EXPECT_EQ(odd[1].timestamp(), MonotonicInstant{3});
    EXPECT_EQ(odd[2].normalizedDemand(), 0.3);
}

// Only memoryTotal varies, standing in for cooling's mark: 0 for previous, 1 for incremental, 2
// for the current sample.
HostSample host(std::uint64_t timestamp, double wallTime, std::uint64_t memoryTotal = 0) {
    return HostSample{
        .timestamp = MonotonicInstant{timestamp},
        .wallTime = Date(wallTime),
        .cpuUsage = Measurement<double>::unavailable(MeasurementSource::hostStatistics),
        .memoryUsedBytes = Measurement<std::uint64_t>::unavailable(MeasurementSource::hostStatistics),
        .memoryTotalBytes = memoryTotal,
        .loadAverage1Minute = Measurement<double>::unavailable(MeasurementSource::hostStatistics),
        .thermalState = ProductThermalState::nominal,
        .temperatures = {},
        .fans = {}};
}

TEST(HostHistoryMergerTest, CurrentSampleWinsAndTheHistoryIsThinnedTo600) {
    std::vector<HostSample> previous;
    for (std::uint64_t i = 0; i < 600; ++i) {
        previous.push_back(host(i, static_cast<double>(i)));
    }
    // Incremental repeats previous's key 599 and adds 600 and 601, giving 602 distinct keys before
    // thinning.
    const std::vector<HostSample> incremental{host(599, 599.0, 1), host(600, 600.0, 1), host(601, 601.0, 1)};
    // The current sample shares key 601 with incremental's last sample and replaces it.
    const auto merged = HostHistoryMerger::merge(previous, incremental, host(601, 601.0, 2));
    ASSERT_EQ(merged.size(), 600u);
    EXPECT_EQ(merged.front(), previous.front());
    EXPECT_EQ(merged.back(), host(601, 601.0, 2));
    // 602 distinct samples lose two, spread evenly: positions 150 and 451.
    EXPECT_EQ(merged[149].timestamp.rawValue(), 149u);
    EXPECT_EQ(merged[150].timestamp.rawValue(), 151u);
    EXPECT_EQ(merged[449].timestamp.rawValue(), 450u);
    EXPECT_EQ(merged[450].timestamp.rawValue(), 452u);
    // After two earlier drops, index 597 is position 599, and it holds incremental's copy rather
    // than previous's.
    EXPECT_EQ(merged[597], host(599, 599.0, 1));

    // With both histories empty, the merge holds just the current sample.
    EXPECT_EQ(HostHistoryMerger::merge({}, {}, host(1, 1.0)), std::vector<HostSample>{host(1, 1.0)});
}

} // namespace
} // namespace orvella
