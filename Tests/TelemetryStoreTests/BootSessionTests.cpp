// The boot session identifier from the system's boot time.
#include <CSystemBridge/ProcTexts.hpp>
#include <Support/TemporaryFolder.hpp>
#include <TelemetryStore/BootSession.hpp>
#include <gtest/gtest.h>

namespace orvella {
namespace {

TEST(BootSession, CurrentIdentifierIsTheLiveBootTime) {
    const auto live = bridge::parseBootTime(test::readFile("/proc/stat"));
    ASSERT_TRUE(live);
    EXPECT_EQ(boot_session::currentBootSessionID(), std::to_string(*live) + ".0");
}

} // namespace
} // namespace orvella
