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
    smc::ExchangeHeaderBytes replyHeaderBytes{};
    if (!socket_.send(header) || !socket_.send(body) || !socket_.receive(replyHeaderBytes)) {
        outOfStep_ = true;
        throw failure;
    }
    const auto replyHeader = smc::ExchangeReplyHeader::decode(replyHeaderBytes);
    if (replyHeader.outputSize > smc::maximumExchangeBytes) {
        outOfStep_ = true;
        throw failure;
    }
    std::vector<std::uint8_t> output(replyHeader.outputSize);
    if (!socket_.receive(output)) {
        outOfStep_ = true;
        throw failure;
    }
    if (replyHeader.returnCode != smc::returnSuccess || output.size() != smc::callStructureSize) {
        throw failure;
    }
    return Mac165SMCABIParameter::response(std::span<const std::uint8_t, smc::callStructureSize>(output));
}

} // namespace orvella
