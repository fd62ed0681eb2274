// The limit on a socket's path: where it lies, and what a path past it is told.
#include <Platform/Posix/UnixSocketPath.hpp>
#include <gtest/gtest.h>
#include <string>

namespace orvella::posix {
namespace {

TEST(UnixSocketPathTest, APathFitsUpToTheAddressLessItsTerminatingByte) {
    const std::string longest = "/" + std::string(106, 'a');
    EXPECT_EQ(socketPathTooLong(longest), std::nullopt);
    EXPECT_EQ(socketPathTooLong("/run/orvella/x.sock"), std::nullopt);

    const std::string past = longest + "b";
    EXPECT_EQ(socketPathTooLong(past), "socket path too long (108 bytes, at most 107): " + past);
}

} // namespace
} // namespace orvella::posix
