// The device on a hand-moved clock, with small helpers for controller calls; shared by the model tests.
#pragma once

#include <VirtualMac/VirtualMacDevice.hpp>
#include <algorithm>
#include <bit>
#include <gtest/gtest.h>

namespace orvella::virtualmac::testing {

using smc::fourCharCode;
using smc::SMCCallStructure;

// Writes are refused for any uid but root's 0; the non-root peer below is still allowed to read.
inline constexpr std::uint32_t root = 0;
inline constexpr std::uint32_t nobody = 65534;

inline std::array<std::uint8_t, 4> floatBytes(float value) {
    // Gives the float's bytes in memory order, which is the order the register data carries on a
    // little-endian host.
    return std::bit_cast<std::array<std::uint8_t, 4>>(value); // little-endian host
}

class DeviceTest : public ::testing::Test {
public:
    // Builds a call structure with the key, command and declared size, copies up to the given
    // bytes into its data, and hands it to the device as the given peer; the reply is the whole
    // structure, with result and data filled in.
    SMCCallStructure call(std::string_view key, std::uint8_t command, std::uint32_t size,
                          std::span<const std::uint8_t> bytes = {}, std::uint32_t uid = root) {
        SMCCallStructure input{.key = fourCharCode(key), .dataSize = size, .command = command};
        std::copy(bytes.begin(), bytes.end(), input.data.begin());
        return device_.call(input, uid);
    }
    SMCCallStructure info(std::string_view key) { return call(key, smc::keyInformationCommand, 0); }
    SMCCallStructure read(std::string_view key) {
        // The read size is taken from the register table, so every read asks for exactly the
        // register's size and is never refused for a size mismatch.
        return call(key, smc::readCommand, findKey(fourCharCode(key))->size);
    }
    std::uint8_t readByte(std::string_view key) { return read(key).data[0]; }
    float readFloat(std::string_view key) {
        const auto reply = read(key);
        return std::bit_cast<float>(
            std::array<std::uint8_t, 4>{reply.data[0], reply.data[1], reply.data[2], reply.data[3]});
    }
    std::uint8_t writeByte(std::string_view key, std::uint8_t value, std::uint32_t uid = root) {
        const std::array<std::uint8_t, 1> bytes{value};
        return call(key, smc::writeCommand, 1, bytes, uid).result;
    }
    std::uint8_t writeFloat(std::string_view key, float value, std::uint32_t uid = root) {
        return call(key, smc::writeCommand, 4, floatBytes(value), uid).result;
    }
    // The clock moves only here, in milliseconds; the device sees time pass only when a test calls
    // this.
    void advance(std::int64_t milliseconds) { clock_.advance(Duration::milliseconds(milliseconds)); }

    // Force-test on, the settle waited out, both fans manual.
    void takeManualControl() {
        ASSERT_EQ(writeByte("Ftst", 1), firmware::success);
        advance(500);
        ASSERT_EQ(writeByte("F0Md", 1), firmware::success);
        ASSERT_EQ(writeByte("F1Md", 1), firmware::success);
    }

    // The clock does not start at zero, yet command log times count from the device's creation, so
    // they begin at 0.
    ManualMonotonicClock clock_{7'000'000'000};
    VirtualMacDevice device_{clock_};
};

} // namespace orvella::virtualmac::testing
