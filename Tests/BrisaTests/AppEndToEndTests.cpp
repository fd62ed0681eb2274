// The app's composition against the real agent, helper and device processes over real sockets: the app
// (BrisaTestApp, installed with the app's identity, as the agent's user) sees the device's temperatures
// and fans within a few polls, takes control from the cooling screen's Cool Now action, and after the app
// quits and the system stops the device's fans are the system's again.
#include "BrisaTestSupport.hpp"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace orvella::test {
namespace {

// The device's successful writes as "key=bytes", the targets as "key=" whatever their value.
std::set<std::string> writtenKeys(const DeviceControl& device) {
    std::set<std::string> written;
    for (const auto& write : device.successfulWrites()) {
        const bool target = write.key.ends_with("Tg");
        written.insert(write.key + "=" + (target ? "" : write.bytes));
    }
    return written;
}

TEST(AppEndToEndTest, ShowsTheDevicesReadingsTakesControlWithCoolNowAndLeavesTheFansAutomatic) {
    std::string whyNot;
    auto system = RunningSystem::start(whyNot);
    if (!system) {
        GTEST_SKIP() << whyNot;
    }
    const Environment runtime{{"XDG_RUNTIME_DIR", system->userEnvironment().at("ORVELLA_RUNTIME_DIR")}};
    auto app = system->startAsUser(BRISA_TEST_APP, runtime, ChildProcess::Output::captured, true);
    const auto ask = [&](const std::string& line) {
        return app->writeLine(line) ? app->readLine(reportGuard).value_or("(no answer)") : "(no answer)";
    };

    const auto readings = fieldsOf(ask("snapshot"));
    EXPECT_EQ(readings.at("temperatures"), std::to_string(deviceSensors));
    EXPECT_EQ(readings.at("fans"), "2");
    EXPECT_EQ(readings.at("hottest"), "Tp0D");
    EXPECT_EQ(readings.at("title"), hottestTitle);
    EXPECT_LE(std::stoi(readings.at("refreshes")), 3);

    EXPECT_EQ(ask("cool-now"), "phase=active");
    EXPECT_TRUE(eventually([&] { return system->device().fansManual(); }, reportGuard));
    const auto written = writtenKeys(system->device());
    for (const char* expected : {"Ftst=01", "F0Md=01", "F1Md=01", "F0Tg=", "F1Tg="}) {
        EXPECT_TRUE(written.contains(expected)) << expected;
    }

    EXPECT_EQ(ask("quit"), "quit");
    EXPECT_EQ(statusText(app->wait(reportGuard)), "exit 0");
    EXPECT_EQ(system->stop(), "exit 0 exit 0");
    EXPECT_TRUE(system->device().fansAutomatic());
}

} // namespace
} // namespace orvella::test
