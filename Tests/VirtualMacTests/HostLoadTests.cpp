// The host's CPU ticks from /proc/stat: a captured file, malformed texts, and the live file.
#include <Support/TemporaryFolder.hpp>
#include <VirtualMac/HostLoad.hpp>
#include <gtest/gtest.h>

namespace orvella::virtualmac {
namespace {

TEST(HostLoadTest, TheAllProcessorLineOfACapturedFileGivesBusyAndTotalTicks) {
    const auto text = test::readFile(ORVELLA_TEST_FIXTURES "/proc-stat.txt");
    // cpu  234816 0 30428 400022 2297 0 224 630 0 0
    EXPECT_EQ(parseProcStat(text), (CPUTicks{234816 + 30428 + 224 + 630, 668417}));
}

TEST(HostLoadTest, MalformedTextsGiveNoTicks) {
    for (const char* text : {"", "cpu0 1 2 3 4\n", "cpu  1 2 3\n", "cpu  1 2 x 4\n", "cpu  1 2 3 -4\n",
                             "intr 5\ncpux 1 2 3 4\n", "cpu  99999999999999999999 0 0 0\n"}) {
        EXPECT_FALSE(parseProcStat(text).has_value()) << text;
    }
    // Older kernels have only four fields; the line may come after others.
    EXPECT_EQ(parseProcStat("btime 1\ncpu 10 0 5 85\n"), (CPUTicks{15, 100}));
}

TEST(HostLoadTest, LoadIsTheBusyShareOfTheTicksBetweenTwoReadings) {
    EXPECT_EQ(loadBetween({10, 100}, {40, 200}), 0.3);
    EXPECT_EQ(loadBetween({10, 100}, {10, 100}), std::nullopt);
    EXPECT_EQ(loadBetween({10, 100}, {5, 200}), std::nullopt);
    const auto live = readHostTicks();
    ASSERT_TRUE(live.has_value());
    EXPECT_LE(live->busy, live->total);
    EXPECT_GT(live->total, 0u);
}

} // namespace
} // namespace orvella::virtualmac
