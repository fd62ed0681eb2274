// The time-weighted average and the guarded integer conversion.
#include <ThermalCore/BoundedInteger.hpp>
#include <ThermalCore/EWMA.hpp>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace orvella::ewma_tests {
namespace {

// Checks an exponentially weighted average whose weight grows with the elapsed time, and the
// conversion of doubles to bounded 64-bit integers. Each test builds its own average, feeds it
// samples with elapsed seconds, and then compares the returned value, the stored optional value
// and the whole object. So update, updateWeighted and sampleWeight must agree on every path,
// rejected input included.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(EWMATests, WeighsTheSampleByTheElapsedTime) {
    EWMA average(120, 0.5);
    // With a 120 s time constant and 2 s elapsed, the weight is 1 − e^(−2/120) = 1 − e^(−1/60);
    // the result is 0.01653 × 1.0 + 0.98347 × 0.5 ≈ 0.50826.
    const double alpha = 1 - std::exp(-1.0 / 60);
    EXPECT_NEAR(alpha, 0.01653, 1e-5);
    const double next = average.update(1.0, 2);
    EXPECT_NEAR(next, 0.50826, 1e-5);
    EXPECT_DOUBLE_EQ(next, alpha * 1.0 + (1 - alpha) * 0.5);
    EXPECT_EQ(average.value, next);
}

TEST(EWMATests, APrecomputedWeightGivesTheSameResult) {
    // Zero and negative intervals are included, so the split path must leave the value alone
    // exactly as update does.
    for (const double elapsed : {0.05, 2.0, 60.0, 0.0, -1.0}) {
        EWMA direct(120, 0.3);
        EWMA weighted(120, 0.3);
        EXPECT_EQ(direct.update(0.9, elapsed), weighted.updateWeighted(0.9, weighted.sampleWeight(elapsed)));
        EXPECT_EQ(direct, weighted);
    }
}

TEST(EWMATests, TakesTheFirstSampleUnchanged) {
    EWMA average(120);
    // An average built without an initial value holds none, so the first finite sample is stored
    // as it is rather than blended.
    EXPECT_FALSE(average.value);
    EXPECT_EQ(average.update(0.0739, 2), 0.0739);
    EXPECT_EQ(average.value, 0.0739);
}

TEST(EWMATests, ElapsedTimeThatIsNotPositiveAndFiniteLeavesTheValue) {
    for (const double elapsed : {0.0, -2.0, nan, infinity, -infinity}) {
        EWMA average(120, 0.5);
        EXPECT_EQ(average.update(1.0, elapsed), 0.5) << elapsed;
    }
}

TEST(EWMATests, NonFiniteSamplesChangeNothing) {
    EWMA average(120, 0.5);
    EXPECT_EQ(average.update(nan, 2), 0.5);
    EXPECT_EQ(average.update(infinity, 2), 0.5);
    EXPECT_EQ(average.value, 0.5);
    EWMA empty(120);
    // With no value held, update reports 0 and still stores nothing.
    EXPECT_EQ(empty.update(nan, 2), 0.0);
    EXPECT_FALSE(empty.value);
}

TEST(EWMATests, ExtremeValuesNeverOverflow) {
    constexpr double largest = std::numeric_limits<double>::max();
    // The weight here is 1 − e^(−10^6), which is exactly 1 in double, so the result is the sample
    // itself; blending through the difference between sample and old value would reach −2 × max
    // and overflow to −infinity.
    EWMA average(0.001, largest);
    const double next = average.update(-largest, 1000);
    EXPECT_TRUE(std::isfinite(next));
    EXPECT_EQ(next, -largest);
    EWMA rising(120, largest);
    EXPECT_EQ(rising.update(largest, 2), largest);
    EWMA zero(120, 0.0);
    EXPECT_EQ(zero.update(0.0, 2), 0.0);
}

TEST(EWMATests, ValidatesItsTimeConstantAndInitialValue) {
    // Non-finite constants fall back to 1 s; zero and negative ones are raised to 0.001 s.
    EXPECT_EQ(EWMA(nan).timeConstantSeconds, 1.0);
    EXPECT_EQ(EWMA(infinity).timeConstantSeconds, 1.0);
    EXPECT_EQ(EWMA(0).timeConstantSeconds, 0.001);
    EXPECT_EQ(EWMA(-5).timeConstantSeconds, 0.001);
    EXPECT_EQ(EWMA(120).timeConstantSeconds, 120);
    EXPECT_FALSE(EWMA(120, nan).value);
    EXPECT_EQ(EWMA(120, 0.25), EWMA(120, 0.25));
    // Equality compares the time constant as well as the value.
    EXPECT_NE(EWMA(120, 0.25), EWMA(60, 0.25));
}

TEST(BoundedIntegerTests, GuardsEveryConversion) {
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
    // Halves round away from zero, non-finite input gives 0, and anything beyond the int64 range
    // clamps to its nearer end; 2^63 itself clamps, while 9223372036854774784, the largest double
    // below 2^63, converts exactly.
    const struct {
        double value;
        std::int64_t expected;
    } cases[] = {
        {nan, 0},
        {infinity, 0},
        {-infinity, 0},
        {2.5, 3},
        {-2.5, -3},
        {2.4999, 2},
        {0.0, 0},
        {1e30, largest},
        {-1e30, smallest},
        {9223372036854775808.0, largest},
        {-9223372036854775808.0, smallest},
        {9223372036854774784.0, 9223372036854774784},
        {1000.0, 1000},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(boundedInt(row.value), row.expected) << row.value;
    }
}

} // namespace
} // namespace orvella::ewma_tests
