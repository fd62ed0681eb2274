// Faults the control channel can inject, each with the effect it claims.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvella::virtualmac {

// A fan selector: one fan, or both when absent.
using FanSelector = std::optional<int>;

// Calls on a key (any key when absent) with a command (any when absent) answer this result byte. A
// write still takes effect when `applyWrite` is set.
struct ResultFault {
    std::optional<std::uint32_t> key;
    std::optional<std::uint8_t> command;
    std::uint8_t result = 0;
    bool applyWrite = false;
    friend bool operator==(const ResultFault&, const ResultFault&) = default;
};

// The key-information command reports this metadata for the key.
struct MetadataFault {
    std::uint32_t key = 0;
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    std::uint8_t attributes = 0;
    friend bool operator==(const MetadataFault&, const MetadataFault&) = default;
};

// Reads of the key answer these bytes instead of its value.
struct ValueFault {
    std::uint32_t key = 0;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const ValueFault&, const ValueFault&) = default;
};

// Writes of manual mode succeed but leave the mode as it was.
struct ModeNotStickingFault {
    FanSelector fan;
    friend bool operator==(const ModeNotStickingFault&, const ModeNotStickingFault&) = default;
};

// Reads of the fan's target answer the held target plus this offset (as a 32-bit float).
struct TargetOffsetFault {
    FanSelector fan;
    double offsetRPM = 0;
    friend bool operator==(const TargetOffsetFault&, const TargetOffsetFault&) = default;
};

// The tachometer holds its last reading (stuck) or follows with a lag this many times longer (slow).
struct TachometerFault {
    FanSelector fan;
    bool stuck = true;
    double slowdown = 1;
    friend bool operator==(const TachometerFault&, const TachometerFault&) = default;
};

// The restoring writes (a mode back to automatic, force-test off, a target cleared to 0) succeed but
// take effect only after the delay, or never when there is none.
struct RestorationFault {
    std::optional<std::uint64_t> delayNanoseconds;
    friend bool operator==(const RestorationFault&, const RestorationFault&) = default;
};

// Faults of the socket exchange itself, on calls of a key (any when absent) with a command (any when
// absent).
struct TransportFault {
    enum class Kind {
        drop,       // the connection is closed without a reply; the call never reaches the controller
        dropReply,  // the controller answers the call, then the connection is closed without the reply
        shortReply, // the reply carries 79 bytes of the structure
        returnCode, // the call fails with this return code and no output
        delay,      // the reply comes this much later
    };
    Kind kind = Kind::drop;
    std::int32_t returnCode = 0;
    std::uint64_t delayNanoseconds = 0;
    std::optional<std::uint32_t> key = std::nullopt;
    std::optional<std::uint8_t> command = std::nullopt;
    friend bool operator==(const TransportFault&, const TransportFault&) = default;
};

struct DeviceFault {
    std::variant<ResultFault, MetadataFault, ValueFault, ModeNotStickingFault, TargetOffsetFault,
                 TachometerFault, RestorationFault, TransportFault>
        effect;
    // How many more times it acts; none: until the faults are cleared.
    std::optional<std::uint32_t> remaining;

    friend bool operator==(const DeviceFault&, const DeviceFault&) = default;
};

// A fault from the words after "fault" on a control line (the syntax is in BEHAVIOUR.md), or the
// error message.
std::variant<DeviceFault, std::string> parseDeviceFault(const std::vector<std::string>& words);
// One line describing the fault, in the syntax that parses back to it.
std::string describe(const DeviceFault& fault);

} // namespace orvella::virtualmac
