// The two line channels of the device program: requests are one line each; every reply is
// "ok <byte count>\n" and that many bytes, or "error <message>\n".
#pragma once

#include <VirtualMac/VirtualMacDevice.hpp>
#include <string>
#include <string_view>

namespace orvella::virtualmac {

// Longer request lines end the connection.
inline constexpr std::size_t maximumRequestLineBytes = 4096;

struct ChannelReply {
    bool ok = true;
    std::string body; // the message of an error

    std::string encoded() const;
    static ChannelReply success(std::string body = {}) { return {true, std::move(body)}; }
    static ChannelReply failure(std::string message) { return {false, std::move(message)}; }
    friend bool operator==(const ChannelReply&, const ChannelReply&) = default;
};

// The root-only control channel: status, drive, load, temperature, script, sleep, wake, takeback,
// fault, faults and log (see BEHAVIOUR.md).
ChannelReply performControl(VirtualMacDevice& device, std::string_view line);

// The read-only facts channel: facts, system-version-plist, thermal-pressure. ("subscribe power" is
// the program's: it keeps the connection open for events.)
ChannelReply performFacts(VirtualMacDevice& device, std::string_view line);

// "will-sleep <sequence>\n" or "has-powered-on <sequence>\n".
std::string powerEventLine(PowerEvent event, std::uint64_t sequence);

} // namespace orvella::virtualmac
