// A stream connection to one of the virtual Mac16,5's sockets, which stand where the machine's own
// kernel interfaces stand: only a server run by root, or by this process's own user, is believed.
#pragma once

#include <Platform/Posix/FileDescriptor.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace orvella {

class Mac165DeviceSocket {
public:
    // None when the socket cannot be opened or its server runs as another user. The connection, every
    // send and every receive give up after the timeout.
    static std::optional<Mac165DeviceSocket> connect(const std::filesystem::path& path,
                                                     std::chrono::milliseconds timeout);

    // Whether a call may go out on this connection now: the server has not closed it, and nothing is
    // waiting to be read that no call asked for. Never blocks.
    bool readyForCall() const;

    bool send(std::span<const std::uint8_t> bytes);
    // Exactly as many bytes as the span holds; false on a closed connection, an error or the timeout.
    bool receive(std::span<std::uint8_t> into);
    // At least `minimum` bytes and at most as many as the span holds: how many arrived, or none on a
    // closed connection, an error or the timeout.
    std::optional<std::size_t> receiveSome(std::span<std::uint8_t> into, std::size_t minimum);

private:
    Mac165DeviceSocket(posix::FileDescriptor descriptor, std::chrono::milliseconds timeout)
        : descriptor_(std::move(descriptor)), timeout_(timeout) {}

    posix::FileDescriptor descriptor_;
    std::chrono::milliseconds timeout_;
};

} // namespace orvella
