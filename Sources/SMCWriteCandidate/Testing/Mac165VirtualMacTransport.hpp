// The fan write path onto the virtual Mac16,5's in-process model, for tests: the same exchanges the
// socket carries, and a waiter that moves the model's hand-moved clock instead of sleeping.
#pragma once

#include <RuntimePrimitives/MonotonicClock.hpp>
#include <SMCWriteCandidate/Mac165AppleSMCTransportPort.hpp>
#include <SMCWriteCandidate/Mac165CandidateWaiter.hpp>
#include <SMCWriteCandidate/Mac165SMCABIParameter.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>
#include <VirtualMac/VirtualMacDevice.hpp>
#include <cstdint>
#include <mutex>
#include <vector>

namespace orvella::test {

class Mac165VirtualMacTransport final : public Mac165AppleSMCTransportPort {
public:
    explicit Mac165VirtualMacTransport(virtualmac::VirtualMacDevice& device, std::uint32_t peerUserID = 0)
        : device_(device), peerUserID_(peerUserID) {}

    Mac165SMCTransportResponse transact(const Mac165SMCTransportRequest& request) override {
        const Mac165SMCABIParameter input(request);
        std::lock_guard guard(lock_);
        const Mac165SMCIOError failure(Mac165SMCIOError::Kind::transportFailure);
        // A dropped connection stays dropped, as on the socket: nothing reconnects.
        if (dropped_) {
            throw failure;
        }
        const auto bytes = input.bytes();
        const auto reply = device_.exchange(smc::callStructMethodSelector, bytes, peerUserID_);
        if (reply.dropConnection) {
            dropped_ = true;
            throw failure;
        }
        if (reply.returnCode != smc::returnSuccess || reply.output.size() != smc::callStructureSize) {
            throw failure;
        }
        return Mac165SMCABIParameter::response(
            std::span<const std::uint8_t, smc::callStructureSize>(reply.output));
    }

private:
    virtualmac::VirtualMacDevice& device_;
    std::uint32_t peerUserID_;
    std::mutex lock_;
    bool dropped_ = false;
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
