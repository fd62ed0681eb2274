// The boot time read from the kernel's statistics.
#include <Support/TemporaryFolder.hpp>
#include <TelemetryStore/BootSession.hpp>
#include <gtest/gtest.h>

namespace orvella {
namespace {

using boot_session::bootTimeFromStatistics;

TEST(BootSession, BootTimeOfTheStatisticsText) {
    const auto captured = bootTimeFromStatistics(test::readFile(ORVELLA_TEST_FIXTURES "/proc-stat.txt"));
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->seconds, 1797110919u);
    EXPECT_EQ(captured->microseconds, 0u);

    struct Case {
        std::string text;
        std::optional<std::uint64_t> seconds;
    };
    const std::vector<Case> cases{
        {"cpu 1 2 3\nbtime 1700000000\nprocesses 5\n", 1700000000},
        {"btime 0", 0},
        {"cpu 1 2 3\n", std::nullopt},
        {"btime \n", std::nullopt},
        {"btime -5\n", std::nullopt},
        {"btime 17x\n", std::nullopt},
        {"btime 99999999999999999999999\n", std::nullopt},
        {"xbtime 5\n", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto boot = bootTimeFromStatistics(c.text);
        EXPECT_EQ(boot ? std::optional(boot->seconds) : std::nullopt, c.seconds) << c.text;
    }
}

TEST(BootSession, CurrentIdentifierIsTheLiveBootTime) {
    const auto live = bootTimeFromStatistics(test::readFile("/proc/stat"));
    ASSERT_TRUE(live);
    EXPECT_EQ(boot_session::currentBootSessionID(), std::to_string(live->seconds) + ".0");
}

} // namespace
} // namespace orvella
