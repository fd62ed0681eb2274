// The fan controller's user client, reached over the virtual Mac16,5's controller socket.
//
// The connection is opened once, when the transport is made, and never again: a controller that goes
// away fails every later call. After a call whose reply cannot be read whole, the stream can no longer
// be trusted to be in step, so every later call fails too.
#pragma once

#include <SMCWriteCandidate/Mac165AppleSMCTransportPort.hpp>
#include <SMCWriteCandidate/Mac165DeviceSocket.hpp>
#include <chrono>
#include <filesystem>
#include <mutex>

namespace orvella {

class Mac165AppleSMCSocketTransport final : public Mac165AppleSMCTransportPort {
public:
    // A controller that stops answering must not hold the helper's locks for ever.
    static constexpr std::chrono::milliseconds defaultReplyTimeout{2000};

    // "smc.sock" in the device's folder. Throws Mac165SMCIOError unavailable when it cannot be opened.
    Mac165AppleSMCSocketTransport();
    explicit Mac165AppleSMCSocketTransport(const std::filesystem::path& socketPath,
                                           std::chrono::milliseconds replyTimeout = defaultReplyTimeout);

    Mac165SMCTransportResponse transact(const Mac165SMCTransportRequest& request) override;

private:
    std::mutex lock_;
    Mac165DeviceSocket socket_;
    bool outOfStep_ = false;
};

} // namespace orvella
