// One call the controller answered, as the command log keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvella::virtualmac {

struct CommandLogEntry {
    std::uint64_t timeNanoseconds = 0; // on the device's clock
    std::uint32_t peerUserID = 0;
    std::uint32_t key = 0;
    std::uint8_t command = 0;
    std::uint32_t dataSize = 0;
    // Written bytes for a write, answered bytes for a read, none for key information.
    std::vector<std::uint8_t> bytes;
    std::uint8_t result = 0;

    friend bool operator==(const CommandLogEntry&, const CommandLogEntry&) = default;
};

// "time=<ns> uid=<uid> key=<key> command=<info|read|write|0xNN> size=<n> bytes=<hex> result=0xNN"
std::string describe(const CommandLogEntry& entry);

} // namespace orvella::virtualmac
