// Unix-socket client of the virtual device, bounded in time so a stalled device never hangs a caller.
#include <CSystemBridge/DeviceLink.hpp>
#include <Platform/Paths/Paths.hpp>
#include <SMCExchange/SMCExchangeFrame.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvella::bridge {

namespace {

// A healthy device answers at once; this only ends a wait on one that stopped answering.
constexpr timeval ioTimeout{.tv_sec = 2, .tv_usec = 0};
// Facts, the system version file and the thermal pressure are all far smaller.
constexpr std::size_t maximumReplyBytes = 64 * 1024;

} // namespace

// The socket path is the virtual device's folder joined with the given name, for example the
// folder followed by facts.sock.
std::filesystem::path deviceSocket(std::string_view name) {
    return paths::virtualMacDirectory() / name;
}

std::optional<DeviceLink> DeviceLink::connect(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto& text = socket.native();
    // The path's terminating NUL is copied too, so a path exactly as long as sun_path is refused
    // rather than cut short.
    if (text.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &ioTimeout, sizeof ioTimeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &ioTimeout, sizeof ioTimeout);
    int result = 0;
    // A connect interrupted by a signal is retried; any other failure closes the descriptor, so a
    // failed connect leaks nothing.
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return std::nullopt;
    }
    // The returned link owns the descriptor and closes it in its destructor.
    return DeviceLink{fd};
}

DeviceLink::~DeviceLink() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// A send may write only part of the text, so the loop repeats until everything is written.
// MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE. A peer that stalls
// past the two-second send timeout makes the call fail.
bool DeviceLink::send(std::string_view text) {
    while (!text.empty()) {
        const auto written = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// recv returning 0 means the peer closed the connection, and a receive timeout returns -1; both
// give false, possibly with part of the buffer already filled. Only EINTR is retried.
bool DeviceLink::readExactly(void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const auto got = ::recv(fd_, bytes, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The header and the call structure go out as one frame in a single send. The reply body is read
// only when the return code is success and the size equals one call structure.
bool DeviceLink::call(const smc::SMCCallStructure& input, smc::SMCCallStructure& output) {
    const auto header = smc::ExchangeRequestHeader{.selector = smc::callStructMethodSelector,
                                                   .inputSize = smc::callStructureSize}
                            .encoded();
    const auto body = input.encoded();
    std::array<std::uint8_t, smc::exchangeHeaderSize + smc::callStructureSize> frame{};
    std::memcpy(frame.data(), header.data(), header.size());
    std::memcpy(frame.data() + header.size(), body.data(), body.size());
    if (!send({reinterpret_cast<const char*>(frame.data()), frame.size()})) {
        return false;
    }
    smc::ExchangeHeaderBytes replyHeaderBytes{};
    if (!readExactly(replyHeaderBytes.data(), replyHeaderBytes.size())) {
        return false;
    }
    const auto reply = smc::ExchangeReplyHeader::decode(replyHeaderBytes);
    if (reply.returnCode != smc::returnSuccess || reply.outputSize != smc::callStructureSize) {
        // Whatever output came is read past, so the next call on this connection starts in step.
        std::array<std::uint8_t, 256> discard{};
        // Any other reply is drained in pieces of at most 256 bytes. For example, an output size
        // of 600 is read as 256, 256 and 88. An output size above maximumExchangeBytes is not
        // drained at all.
        for (std::uint32_t left = reply.outputSize;
             left > 0 && reply.outputSize <= smc::maximumExchangeBytes;) {
            const auto piece = std::min<std::uint32_t>(left, discard.size());
            if (!readExactly(discard.data(), piece)) {
                break;
            }
            left -= piece;
        }
        return false;
    }
    smc::CallBytes replyBody{};
    if (!readExactly(replyBody.data(), replyBody.size())) {
        return false;
    }
    output = smc::SMCCallStructure::decode(replyBody);
    return true;
}

// The line is read one byte at a time so that no byte after the newline is consumed, leaving the
// body for readExactly. The newline is not returned, and 256 bytes without a newline count as
// failure.
std::optional<std::string> DeviceLink::readLine() {
    std::string line;
    char character = 0;
    while (line.size() < 256) {
        if (!readExactly(&character, 1)) {
            return std::nullopt;
        }
        if (character == '\n') {
            return line;
        }
        line += character;
    }
    return std::nullopt;
}

// The status line must be "ok " followed by a decimal length that fills the rest of the line and
// is at most 64 KiB. For example, "ok 12" then reads exactly 12 bytes of body. "ok 12x", "ok -1"
// and "ok " are all refused.
std::optional<std::string> DeviceLink::request(std::string_view line) {
    if (!send(std::string{line} + "\n")) {
        return std::nullopt;
    }
    const auto status = readLine();
    if (!status || !status->starts_with("ok ")) {
        return std::nullopt;
    }
    std::size_t length = 0;
    const auto* first = status->data() + 3;
    const auto* last = status->data() + status->size();
    const auto [end, error] = std::from_chars(first, last, length);
    if (error != std::errc{} || end != last || length > maximumReplyBytes) {
        return std::nullopt;
    }
    std::string body(length, '\0');
    if (!readExactly(body.data(), body.size())) {
        return std::nullopt;
    }
    return body;
}

// Each request opens a new connection to facts.sock, which closes when the link goes out of scope
// on return.
std::optional<std::string> deviceRequest(std::string_view line) {
    auto link = DeviceLink::connect(deviceSocket("facts.sock"));
    if (!link) {
        return std::nullopt;
    }
    return link->request(line);
}

// The facts are name=value lines, and the first line whose text up to an '=' is exactly the name
// wins. So "hw.model" does not match a line "hw.modelx=…". A line "name=" yields an empty value.
// The result points into facts, so their storage must outlive it. A final line without a newline
// is still checked.
std::optional<std::string_view> factNamed(std::string_view facts, std::string_view name) {
    while (!facts.empty()) {
        const auto end = facts.find('\n');
        const auto line = facts.substr(0, end);
        if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == '=') {
            return line.substr(name.size() + 1);
        }
        if (end == std::string_view::npos) {
            break;
        }
        facts.remove_prefix(end + 1);
    }
    return std::nullopt;
}

} // namespace orvella::bridge
