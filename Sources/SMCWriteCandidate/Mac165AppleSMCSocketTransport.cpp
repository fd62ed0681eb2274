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

Mac165AppleSMCSocketTransport::Mac165AppleSMCSocketTransport()
    : Mac165AppleSMCSocketTransport(paths::virtualMacDirectory() / "smc.sock") {}

Mac165AppleSMCSocketTransport::Mac165AppleSMCSocketTransport(const std::filesystem::path& socketPath,
                                                             std::chrono::milliseconds replyTimeout)
    : socketPath_(socketPath), replyTimeout_(replyTimeout),
      socket_(Mac165DeviceSocket::connect(socketPath, replyTimeout)) {
    if (!socket_) {
        throw Mac165SMCIOError(Mac165SMCIOError::Kind::unavailable);
    }
}

Mac165DeviceSocket* Mac165AppleSMCSocketTransport::connection() {
    if (socket_ && !socket_->readyForCall()) {
        socket_.reset();
    }
    if (!socket_) {
        socket_ = Mac165DeviceSocket::connect(socketPath_, replyTimeout_);
    }
    return socket_ ? &*socket_ : nullptr;
}

Mac165SMCTransportResponse Mac165AppleSMCSocketTransport::transact(const Mac165SMCTransportRequest& request) {
    const Mac165SMCABIParameter input(request);
    const Mac165SMCIOError failure(Mac165SMCIOError::Kind::transportFailure);
    std::lock_guard guard(lock_);
    Mac165DeviceSocket* const socket = connection();
    if (socket == nullptr) {
        throw failure;
    }
    // A reply not read whole leaves the stream out of step: the connection is given up with the call.
    const auto outOfStep = [&] {
        socket_.reset();
        return failure;
    };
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
        socket->send(call) ? socket->receiveSome(reply, smc::exchangeHeaderSize) : std::nullopt;
    if (!received) {
        throw outOfStep();
    }
    const auto replyHeader =
        smc::ExchangeReplyHeader::decode(std::span(reply).first<smc::exchangeHeaderSize>());
    const std::size_t total = smc::exchangeHeaderSize + std::size_t{replyHeader.outputSize};
    if (replyHeader.outputSize > smc::maximumExchangeBytes || *received > total) {
        throw outOfStep();
    }
    if (replyHeader.returnCode != smc::returnSuccess || replyHeader.outputSize != smc::callStructureSize) {
        // Read the rest of this reply, so that the next call's reply is read from its start.
        std::vector<std::uint8_t> rest(total - *received);
        if (!socket->receive(rest)) {
            throw outOfStep();
        }
        throw failure;
    }
    if (!socket->receive(std::span(reply).subspan(*received))) {
        throw outOfStep();
    }
    return Mac165SMCABIParameter::response(std::span<const std::uint8_t, smc::callStructureSize>(
        reply.data() + smc::exchangeHeaderSize, smc::callStructureSize));
}

} // namespace orvella
