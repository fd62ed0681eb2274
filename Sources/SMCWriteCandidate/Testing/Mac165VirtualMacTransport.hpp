// The fan write path onto the virtual Mac16,5's in-process model, for tests: the same exchanges the
// socket carries, and a waiter that moves the model's hand-moved clock instead of sleeping.
#pragma once

#include <RuntimePrimitives/MonotonicClock.hpp>
#include <SMCWriteCandidate/Mac165AppleSMCSocketTransport.hpp>
#include <SMCWriteCandidate/Mac165AppleSMCTransportPort.hpp>
#include <SMCWriteCandidate/Mac165CandidateWaiter.hpp>
#include <SMCWriteCandidate/Mac165SMCABIParameter.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>
#include <VirtualMac/VirtualMacDevice.hpp>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace orvella::test {

// Every call it carried, as the helper saw it: the register, the command and the reply (none when the
// call failed).
struct Mac165CarriedCall {
    Mac165SMCRegister reg;
    Mac165SMCCommand command;
    std::optional<Mac165SMCTransportResponse> reply;
};

class Mac165VirtualMacTransport final : public Mac165AppleSMCTransportPort {
public:
    explicit Mac165VirtualMacTransport(virtualmac::VirtualMacDevice& device, std::uint32_t peerUserID = 0)
        : device_(device), peerUserID_(peerUserID) {}

    Mac165SMCTransportResponse transact(const Mac165SMCTransportRequest& request) override {
        const Mac165SMCABIParameter input(request);
        std::lock_guard guard(lock_);
        calls_.push_back({request.reg, request.command, std::nullopt});
        const Mac165SMCIOError failure(Mac165SMCIOError::Kind::transportFailure);
        const auto bytes = input.bytes();
        const auto reply = device_.exchange(smc::callStructMethodSelector, bytes, peerUserID_);
        // As on the socket: a lost or late reply fails its own call, and the next call goes out on a
        // fresh connection.
        if (reply.dropConnection || reply.delayNanoseconds >= replyTimeoutNanoseconds) {
            throw failure;
        }
        if (reply.returnCode != smc::returnSuccess || reply.output.size() != smc::callStructureSize) {
            throw failure;
        }
        calls_.back().reply = Mac165SMCABIParameter::response(
            std::span<const std::uint8_t, smc::callStructureSize>(reply.output));
        return *calls_.back().reply;
    }

    std::vector<Mac165CarriedCall> calls() const {
        std::lock_guard guard(lock_);
        return calls_;
    }

    // The key-information calls that failed, or whose answer differs from the register table, and were
    // followed at once by a write of the same register: none, if the helper keeps its own rule.
    std::vector<Mac165SMCRegister> writesAfterMetadataMismatch() const {
        std::lock_guard guard(lock_);
        std::vector<Mac165SMCRegister> offending;
        for (std::size_t i = 0; i + 1 < calls_.size(); ++i) {
            const auto& information = calls_[i];
            if (information.command != Mac165SMCCommand::keyInformation) {
                continue;
            }
            const auto& reply = information.reply;
            const bool matches = reply && reply->result == 0 && reply->dataSize == size(information.reg) &&
                                 reply->dataType == typeCode(format(information.reg)) &&
                                 reply->attributes == attributes(information.reg);
            const auto& next = calls_[i + 1];
            if (!matches && next.command == Mac165SMCCommand::write && next.reg == information.reg) {
                offending.push_back(information.reg);
            }
        }
        return offending;
    }

private:
    virtualmac::VirtualMacDevice& device_;
    std::uint32_t peerUserID_;
    static constexpr std::uint64_t replyTimeoutNanoseconds =
        std::chrono::nanoseconds(Mac165AppleSMCSocketTransport::defaultReplyTimeout).count();

    mutable std::mutex lock_;
    std::vector<Mac165CarriedCall> calls_;
};

// Each wait moves the clock by exactly its length and is recorded.
class Mac165ClockWaiter final : public Mac165CandidateWaiter {
public:
    explicit Mac165ClockWaiter(ManualMonotonicClock& clock) : clock_(clock) {}

    void wait(std::uint64_t nanoseconds) override {
        waits.push_back(nanoseconds);
        clock_.advance(Duration::nanoseconds(static_cast<std::int64_t>(nanoseconds)));
    }
    std::uint64_t total() const {
        std::uint64_t sum = 0;
        for (const auto wait : waits) {
            sum += wait;
        }
        return sum;
    }

    std::vector<std::uint64_t> waits;

private:
    ManualMonotonicClock& clock_;
};

} // namespace orvella::test
