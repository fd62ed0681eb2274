/*
 * Tests that the logind source turns the active session of seat0 into a console user: a greeter
 * session becomes the login-window name with its uid, a user session keeps its name and uid, and
 * no session gives nobody. A machine without seat0 also reports nobody, and the fake source
 * answers each query with whatever it was last set to and counts those queries.
 */
#include <Platform/ConsoleUser/LogindConsoleUserSource.hpp>
#include <Platform/ConsoleUser/Testing/FakeConsoleUserSource.hpp>
#include <filesystem>
#include <gtest/gtest.h>

namespace orvella {
namespace {

using ActiveSession = LogindConsoleUserSource::ActiveSession;

TEST(LogindConsoleUserSource, ActiveSessionOfSeat0) {
    const struct {
        const char* name;
        std::optional<ActiveSession> session;
        std::optional<ConsoleUser> expected;
    } cases[] = {
        {"no seat or no login manager", std::nullopt, std::nullopt},
        {"user session", ActiveSession{"user", 1000, "ada"}, ConsoleUser{"ada", 1000}},
        {"login screen", ActiveSession{"greeter", 115, "lightdm"}, ConsoleUser{"loginwindow", 115}},
        {"login screen without a name", ActiveSession{"greeter", 115, ""}, ConsoleUser{"loginwindow", 115}},
        {"user the login manager cannot name", ActiveSession{"user", 1001, ""}, ConsoleUser{"", 1001}},
        {"root at the console", ActiveSession{"user", 0, "root"}, ConsoleUser{"root", 0}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(LogindConsoleUserSource::consoleUser(entry.session), entry.expected) << entry.name;
    }
}

TEST(LogindConsoleUserSource, NoSeatMeansNobody) {
    // The live answer depends on who is logged in at seat0, so only a machine without that seat
    // gives a known result.
    if (std::filesystem::exists("/run/systemd/seats/seat0")) {
        GTEST_SKIP() << "this machine has a seat0";
    }
    EXPECT_EQ(LogindConsoleUserSource{}.currentConsoleUser(), std::nullopt);
}

TEST(FakeConsoleUserSource, ReportsWhatItWasLastToldOnEveryQuery) {
    FakeConsoleUserSource source(ConsoleUser{"ada", 1000});
    const ConsoleUserSource& asked = source;
    EXPECT_EQ(asked.currentConsoleUser(), (ConsoleUser{"ada", 1000}));
    source.set(ConsoleUser{loginWindowUserName, 115});
    EXPECT_EQ(asked.currentConsoleUser(), (ConsoleUser{"loginwindow", 115}));
    source.set(std::nullopt);
    EXPECT_EQ(asked.currentConsoleUser(), std::nullopt);
    // The three currentConsoleUser calls are counted and the two calls to set are not.
    EXPECT_EQ(source.queries(), 3);
}

} // namespace
} // namespace orvella
