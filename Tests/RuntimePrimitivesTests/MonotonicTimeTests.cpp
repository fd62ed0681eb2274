/*
 * Covers the monotonic time types and the clamping helpers. durationSince never goes negative and
 * caps at INT64_MAX nanoseconds, and instants compare as unsigned raw values. Duration keeps whole
 * seconds and subsecond attoseconds with the same sign and refuses non-finite or huge doubles.
 * ManualMonotonicClock drops negative advances, truncates fractional nanoseconds, wraps its raw
 * value modulo 2^64 and loses no advance across threads.
 */
#include <RuntimePrimitives/Clamping.hpp>
#include <RuntimePrimitives/MonotonicClock.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvella {
namespace {

constexpr std::uint64_t uint64Max = std::numeric_limits<std::uint64_t>::max();

struct DurationSinceCase {
    std::uint64_t later;
    std::uint64_t earlier;
    std::int64_t expectedNanoseconds;
};

class DurationSinceTest : public testing::TestWithParam<DurationSinceCase> {};

// An earlier instant after a later one gives 0; a difference above INT64_MAX, such as uint64Max
// minus 0, is capped there.
TEST_P(DurationSinceTest, IsNeverNegativeAndCapped) {
    const auto& c = GetParam();
    EXPECT_EQ(MonotonicInstant{c.later}.durationSince(MonotonicInstant{c.earlier}),
              Duration::nanoseconds(c.expectedNanoseconds));
}

INSTANTIATE_TEST_SUITE_P(Cases, DurationSinceTest,
                         testing::Values(DurationSinceCase{5, 9, 0}, DurationSinceCase{9, 9, 0},
                                         DurationSinceCase{1'500'000'010, 10, 1'500'000'000},
                                         DurationSinceCase{uint64Max, 0, INT64_MAX},
                                         DurationSinceCase{uint64Max, 1ULL << 63, INT64_MAX}));

TEST(MonotonicInstantTest, OrdersAsUnsigned) {
    // Under signed order 1<<63 would be negative, so this holds only for unsigned comparison.
    EXPECT_GT(MonotonicInstant{uint64Max}, MonotonicInstant{1ULL << 63});
    EXPECT_LT(MonotonicInstant{0}, MonotonicInstant{1});
    EXPECT_EQ(MonotonicInstant{7}, MonotonicInstant{7});
}

// -1.5 s splits as -1 s and -0.5 s, both negative, rather than -2 s plus 0.5 s. INT64_MAX ns is
// 9,223,372,036 s and 854,775,807 ns.
TEST(DurationTest, KeepsSecondsAndAttosecondsWithTheSameSign) {
    const auto negative = Duration::seconds(-1.5);
    EXPECT_EQ(negative.wholeSeconds(), -1);
    EXPECT_EQ(negative.subsecondAttoseconds(), -500'000'000'000'000'000);
    const auto capped = Duration::nanoseconds(INT64_MAX);
    EXPECT_EQ(capped.wholeSeconds(), 9'223'372'036);
    EXPECT_EQ(capped.subsecondAttoseconds(), 854'775'807'000'000'000);
    EXPECT_EQ(Duration::nanoseconds(0.4).totalAttoseconds(), 400'000'000);
}

TEST(DurationTest, FractionalFormsRefuseValuesWithoutADuration) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // NaN, both infinities and ±1e30 throw out_of_range for both seconds and nanoseconds.
    for (const double value : {std::nan(""), infinity, -infinity, 1e30, -1e30}) {
        EXPECT_THROW(Duration::seconds(value), std::out_of_range) << value;
        EXPECT_THROW(Duration::nanoseconds(value * 1e9), std::out_of_range) << value;
    }
    // Just inside the range: 8e19 s is exactly representable.
    EXPECT_EQ(Duration::seconds(8e19).totalAttoseconds(),
              Int128{80'000'000'000} * 1'000'000'000 * Duration::attosecondsPerSecond);
}

struct AdvanceCase {
    std::uint64_t start;
    Duration by;
    std::uint64_t expected;
};

class ManualClockAdvanceTest : public testing::TestWithParam<AdvanceCase> {};

TEST_P(ManualClockAdvanceTest, Advances) {
    const auto& c = GetParam();
    ManualMonotonicClock clock{c.start};
    clock.advance(c.by);
    EXPECT_EQ(clock.now().rawValue(), c.expected);
}

// Negative advances leave 10; 0.4 ns leaves 10 and 1.9 ns gives 11, so fractions are truncated;
// uint64Max-1 plus 3 wraps round to 1.
INSTANTIATE_TEST_SUITE_P(Cases, ManualClockAdvanceTest,
                         testing::Values(AdvanceCase{10, Duration::seconds(1.5), 1'500'000'010},
                                         AdvanceCase{10, Duration::seconds(-2), 10},
                                         AdvanceCase{10, Duration::seconds(-0.5), 10},
                                         AdvanceCase{10, Duration::nanoseconds(0.4), 10},
                                         AdvanceCase{10, Duration::nanoseconds(1.9), 11},
                                         AdvanceCase{uint64Max - 1, Duration::nanoseconds(3), 1},
                                         AdvanceCase{0, Duration::seconds(2), 2'000'000'000}));

// Four threads of 1000 one-nanosecond advances must total exactly 4000, with now() reads
// interleaved.
TEST(ManualClockTest, ConcurrentAdvancesAreNotLost) {
    ManualMonotonicClock clock{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                clock.advance(Duration::nanoseconds(std::int64_t{1}));
                (void)clock.now();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(clock.now().rawValue(), 4000u);
}

// A second read taken after the first must not be smaller.
TEST(SystemClockTest, NeverGoesBack) {
    SystemMonotonicClock clock;
    const auto first = clock.now();
    EXPECT_GE(clock.now(), first);
}

// NaN passes through unclamped, and -0.0 comes back as +0.0 when the bounds are 0 and 1.
TEST(ClampingTest, FloatingPoint) {
    EXPECT_EQ(clamped(2.5, 0.0, 1.0), 1.0);
    EXPECT_EQ(clamped(-3.0, 0.0, 1.0), 0.0);
    EXPECT_TRUE(std::isnan(clamped(std::nan(""), 0.0, 1.0)));
    EXPECT_FALSE(std::signbit(clamped(-0.0, 0.0, 1.0)));
    EXPECT_EQ(clamped(0.25f, 0.0f, 1.0f), 0.25f);
}

// Negative input clamps to 0 for uint64, and the largest uint64 clamps to INT64_MAX.
TEST(ClampingTest, Integers) {
    EXPECT_EQ(clampingToUInt64(-1), 0u);
    EXPECT_EQ(clampingToUInt64(INT64_MAX), static_cast<std::uint64_t>(INT64_MAX));
    EXPECT_EQ(clampingToInt64(uint64Max), INT64_MAX);
    EXPECT_EQ(clampingToInt64(42), 42);
}

} // namespace
} // namespace orvella
