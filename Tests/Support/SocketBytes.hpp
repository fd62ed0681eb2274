// Whole buffers over a stream socket, for tests and benchmarks that speak a protocol by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <sys/socket.h>
#include <unistd.h>

namespace orvella::test {

// Sends all `size` bytes (never raising SIGPIPE); false when the peer is gone or the send fails.
inline bool sendAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const auto sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}
inline bool sendAll(int fd, std::span<const std::uint8_t> data) {
    return sendAll(fd, data.data(), data.size());
}

// Reads exactly `size` bytes, waiting as long as it takes; false at the end of the stream or on an error.
inline bool readAll(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const auto got = ::read(fd, bytes, size);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}
inline bool readAll(int fd, std::span<std::uint8_t> data) {
    return readAll(fd, data.data(), data.size());
}

} // namespace orvella::test
