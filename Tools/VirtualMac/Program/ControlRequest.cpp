// The control channel's client side: "<request>\n" out, "ok <count>\n<body>" or "error <message>\n" back.
#include "ControlRequest.hpp"

#include <Platform/Posix/FileDescriptor.hpp>
#include <Platform/Posix/UnixSocketPath.hpp>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <ostream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvella::virtualmac {

namespace {

// A device that accepted the connection answers at once; this only keeps a stuck one from holding a
// script forever.
constexpr int replyGuardMilliseconds = 10'000;

// The reply's head line is short; its body may be the whole command log.
constexpr std::size_t longestHead = 4096;

// send may write only part of the text, so it loops until all is sent; MSG_NOSIGNAL turns a closed
// peer into an error return instead of SIGPIPE, and a zero count counts as failure so the loop
// cannot spin.
bool sendAll(int descriptor, const std::string& text) {
    for (std::size_t sent = 0; sent < text.size();) {
        const auto count = ::send(descriptor, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

// Reads what has arrived into `buffer`; false at the end of the stream, on an error, or after the guard.
bool readMore(int descriptor, std::string& buffer) {
    pollfd ready{descriptor, POLLIN, 0};
    int polled = 0;
    do {
        // A poll cut short by a signal is retried, and then waits the whole guard again.
        polled = ::poll(&ready, 1, replyGuardMilliseconds);
    } while (polled < 0 && errno == EINTR);
    // 0 is the guard running out and -1 an error; a hung-up peer still reports ready here and ends
    // at the read below with a count of 0.
    if (polled != 1) {
        return false;
    }
    char chunk[8192];
    // One read per call, so the buffer may end mid-line or already hold part of the body after the
    // head.
    const auto count = ::read(descriptor, chunk, sizeof chunk);
    if (count <= 0) {
        return false;
    }
    buffer.append(chunk, static_cast<std::size_t>(count));
    return true;
}

// The whole text must be an unsigned decimal: "12" gives 12, while "", "12x", "-1" and "+1" give
// none.
std::optional<std::size_t> countFrom(std::string_view text) {
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return count;
}

} // namespace

int sendControlRequest(const std::filesystem::path& directory, const std::string& request,
                       std::ostream& output, std::ostream& errors) {
    // The device reads up to a newline, so a request with one of its own, or an empty one, is
    // refused before connecting.
    if (request.empty() || request.find_first_of("\r\n") != std::string::npos) {
        errors << "orvella-virtual-mac: a control request is one line of text\n";
        return 1;
    }
    const auto socketPath = (directory / "control.sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy below relies on this check to stay inside sun_path; address{} zeroed the bytes
    // after it.
    if (const auto tooLong = posix::socketPathTooLong(socketPath)) {
        errors << "orvella-virtual-mac: " << *tooLong << "\n";
        return 1;
    }
    socketPath.copy(address.sun_path, socketPath.size());
    posix::FileDescriptor connection{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (!connection.valid() ||
        ::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        errors << "orvella-virtual-mac: cannot reach the device at " << socketPath << ": "
               << std::strerror(errno) << "\n";
        return 1;
    }
    if (!sendAll(connection.get(), request + "\n")) {
        errors << "orvella-virtual-mac: the device closed its control channel\n";
        return 1;
    }

    std::string reply;
    std::size_t newline = std::string::npos;
    // Reads until the head line is complete, or gives up looking once more than longestHead bytes
    // have come without a newline.
    while ((newline = reply.find('\n')) == std::string::npos && reply.size() <= longestHead) {
        if (!readMore(connection.get(), reply)) {
            // The device closes a connection it does not admit without a word.
            errors << "orvella-virtual-mac: no reply from the device (its control channel answers only root "
                      "and the device's own user)\n";
            return 1;
        }
    }
    // The head excludes its newline; when none arrived, the head is the whole buffer, so an "error
    // " reply is still reported, while anything else without a newline fails the protocol check
    // below.
    const std::string_view head{reply.data(), newline == std::string::npos ? reply.size() : newline};
    if (head.starts_with("error ")) {
        errors << "orvella-virtual-mac: the device refused \"" << request << "\": " << head.substr(6) << "\n";
        return 1;
    }
    // "ok 12" gives a count of 12; "ok", "ok x" or "okay 12" give none.
    const auto count = head.starts_with("ok ") ? countFrom(head.substr(3)) : std::nullopt;
    if (newline == std::string::npos || !count) {
        errors << "orvella-virtual-mac: the device's reply is not of its protocol\n";
        return 1;
    }
    // What remains after the head and its newline is the start of the body.
    reply.erase(0, newline + 1);
    // Waits for exactly count bytes; any bytes after them are left unwritten.
    while (reply.size() < *count) {
        if (!readMore(connection.get(), reply)) {
            errors << "orvella-virtual-mac: the device's reply ended early\n";
            return 1;
        }
    }
    output.write(reply.data(), static_cast<std::streamsize>(*count));
    output.flush();
    return 0;
}

} // namespace orvella::virtualmac
