// Connecting to the device, checking who serves it, and whole-buffer sends and receives.
#include <SMCWriteCandidate/Mac165DeviceSocket.hpp>
#include <cerrno>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvella {

std::optional<Mac165DeviceSocket> Mac165DeviceSocket::connect(const std::filesystem::path& path,
                                                              std::chrono::milliseconds timeout) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.empty() || text.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    text.copy(address.sun_path, text.size());
    posix::FileDescriptor descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!descriptor.valid()) {
        return std::nullopt;
    }
    // Set before connecting: a server that stopped accepting leaves a full backlog, and the send time-out
    // also bounds the wait for a place in it.
    const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    const timeval limit{static_cast<time_t>(micro / 1'000'000), static_cast<suseconds_t>(micro % 1'000'000)};
    if (::setsockopt(descriptor.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
        ::setsockopt(descriptor.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
        return std::nullopt;
    }
    int result = 0;
    do {
        result = ::connect(descriptor.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        return std::nullopt;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(descriptor.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        (peer.uid != 0 && peer.uid != ::geteuid())) {
        return std::nullopt;
    }
    return Mac165DeviceSocket(std::move(descriptor), timeout);
}

bool Mac165DeviceSocket::readyForCall() const {
    std::uint8_t byte = 0;
    for (;;) {
        const auto got = ::recv(descriptor_.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Nothing to read: open and idle. Zero is the server's end of the stream; a byte is a reply that
        // no call is waiting for.
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

bool Mac165DeviceSocket::send(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto sent = ::send(descriptor_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
    return true;
}

std::optional<std::size_t> Mac165DeviceSocket::receiveSome(std::span<std::uint8_t> into,
                                                           std::size_t minimum) {
    // Each receive waits at most the timeout, and a reply that trickles in stops at twice that.
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    std::size_t received = 0;
    while (received < minimum) {
        const auto got = ::recv(descriptor_.get(), into.data() + received, into.size() - received, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return std::nullopt;
        }
        received += static_cast<std::size_t>(got);
        if (received < minimum && std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
    }
    return received;
}

bool Mac165DeviceSocket::receive(std::span<std::uint8_t> into) {
    return into.empty() || receiveSome(into, into.size()).has_value();
}

} // namespace orvella
