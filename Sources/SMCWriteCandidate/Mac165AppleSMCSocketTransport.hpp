// The fan controller's user client, reached over the virtual Mac16,5's controller socket.
//
// The link behaves as hardware that can hiccup. A call whose reply cannot be read whole (none came in
// time, the connection was cut, the reply broke off) leaves the stream out of step: a late reply must
// never be read as the answer to a later call, so that connection is closed and never used again. The
// next call opens a fresh one, with the same check of who serves the socket; so does a call that finds
// its connection closed by the device (a device that restarted). A call that cannot connect fails, and
// the one after it tries again.
#pragma once

#include <SMCWriteCandidate/Mac165AppleSMCTransportPort.hpp>
#include <SMCWriteCandidate/Mac165DeviceSocket.hpp>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>

namespace orvella {

class Mac165AppleSMCSocketTransport final : public Mac165AppleSMCTransportPort {
public:
    // A controller that stops answering must not hold the helper's locks for ever.
    static constexpr std::chrono::milliseconds defaultReplyTimeout{2000};

    // "smc.sock" in the device's folder, opened now: Mac165SMCIOError unavailable when it cannot be.
    Mac165AppleSMCSocketTransport();
    explicit Mac165AppleSMCSocketTransport(const std::filesystem::path& socketPath,
                                           std::chrono::milliseconds replyTimeout = defaultReplyTimeout);

    Mac165SMCTransportResponse transact(const Mac165SMCTransportRequest& request) override;

private:
    // The open connection, or a fresh one: none when it cannot be opened.
    Mac165DeviceSocket* connection();

    const std::filesystem::path socketPath_;
    const std::chrono::milliseconds replyTimeout_;
    std::mutex lock_;
    // Absent once a call left it out of step, until the next call opens another.
    std::optional<Mac165DeviceSocket> socket_;
};

} // namespace orvella
