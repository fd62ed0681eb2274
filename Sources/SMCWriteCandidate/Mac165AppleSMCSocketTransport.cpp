// One call: the request header and structure out, the reply header and structure back.
#include <Platform/Paths/Paths.hpp>
#include <SMCExchange/SMCExchangeFrame.hpp>
#include <SMCWriteCandidate/Mac165AppleSMCSocketTransport.hpp>
#include <SMCWriteCandidate/Mac165SMCABIParameter.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>
#include <algorithm>
#include <array>
#include <vector>

namespace orvella {

namespace {

Mac165DeviceSocket open(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
    auto socket = Mac165DeviceSocket::connect(path, timeout);
    if (!socket) {
        throw Mac165SMCIOError(Mac165SMCIOError::Kind::unavailable);
    }
    return std::move(*socket);
}

} // namespace

Mac165AppleSMCSocketTransport::Mac165AppleSMCSocketTransport()
    : Mac165AppleSMCSocketTransport(paths::virtualMacDirectory() / "smc.sock") {}

Mac165AppleSMCSocketTransport::Mac165AppleSMCSocketTransport(const std::filesystem::path& socketPath,
                                                             std::chrono::milliseconds replyTimeout)
    : socket_(open(socketPath, replyTimeout)) {}

Mac165SMCTransportResponse Mac165AppleSMCSocketTransport::transact(const Mac165SMCTransportRequest& request) {
    const Mac165SMCABIParameter input(request);
    const Mac165SMCIOError failure(Mac165SMCIOError::Kind::transportFailure);
    std::lock_guard guard(lock_);
    if (outOfStep_) {
        throw failure;
    }
    const auto header =
        smc::ExchangeRequestHeader{smc::callStructMethodSelector, smc::callStructureSize}.encoded();
    const auto body = input.bytes();
    // Header and structure leave in one send, so the controller sees the whole call at once.
    std::array<std::uint8_t, smc::exchangeHeaderSize + smc::callStructureSize> call{};
    std::copy(header.begin(), header.end(), call.begin());
    std::copy(body.begin(), body.end(), call.begin() + smc::exchangeHeaderSize);
    // A whole reply usually arrives at once: take what is there, at least its header.
    std::array<std::uint8_t, smc::exchangeHeaderSize + smc::callStructureSize> reply{};
    const auto received =
        socket_.send(call) ? socket_.receiveSome(reply, smc::exchangeHeaderSize) : std::nullopt;
    if (!received) {
        outOfStep_ = true;
        throw failure;
    }
    const auto replyHeader =
        smc::ExchangeReplyHeader::decode(std::span(reply).first<smc::exchangeHeaderSize>());
    const std::size_t total = smc::exchangeHeaderSize + std::size_t{replyHeader.outputSize};
    if (replyHeader.outputSize > smc::maximumExchangeBytes || *received > total) {
        outOfStep_ = true;
        throw failure;
    }
    if (replyHeader.returnCode != smc::returnSuccess || replyHeader.outputSize != smc::callStructureSize) {
        // Read the rest of this reply, so that the next call's reply is read from its start.
        std::vector<std::uint8_t> rest(total - *received);
        if (!socket_.receive(rest)) {
            outOfStep_ = true;
        }
        throw failure;
    }
    if (!socket_.receive(std::span(reply).subspan(*received))) {
        outOfStep_ = true;
        throw failure;
    }
    return Mac165SMCABIParameter::response(std::span<const std::uint8_t, smc::callStructureSize>(
        reply.data() + smc::exchangeHeaderSize, smc::callStructureSize));
}

} // namespace orvella
