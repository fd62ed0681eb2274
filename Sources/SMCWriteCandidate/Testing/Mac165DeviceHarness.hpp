// A virtual Mac16,5 on a hand-moved clock with the typed port and a clock-moving waiter over it, plus
// readings of its command log, for the tests of the fan write path.
#pragma once

#include <SMCWriteCandidate/Mac165AppleSMCIOPort.hpp>
#include <SMCWriteCandidate/Mac165CandidateRuntimeContext.hpp>
#include <SMCWriteCandidate/Mac165ContinuousSessionControlling.hpp>
#include <SMCWriteCandidate/Testing/Mac165VirtualMacTransport.hpp>
#include <VirtualMac/DeviceFault.hpp>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvella {

// Readable test messages for the session's results.
inline void PrintTo(const Mac165ContinuousDemandResult& result, std::ostream* out) {
    *out << describe(result);
}
inline void PrintTo(const Mac165ContinuousRestoreResult& result, std::ostream* out) {
    *out << describe(result);
}
inline void PrintTo(const Mac165ContinuousReadinessResult& result, std::ostream* out) {
    *out << describe(result);
}

} // namespace orvella

namespace orvella::test {

// The certified cell on a release of macOS 15, with the given ownership evidence.
inline Mac165CandidateRuntimeContext
mac165Context(Mac165OwnershipEvidence ownership = Mac165OwnershipEvidence::appleManagedObserved) {
    return {"Mac16,5",
            Mac165Architecture::arm64,
            "15.5.0",
            "24F74",
            Mac165OperatingSystemChannel::stable,
            2,
            Mac165ProtocolShape::mac165TypedFanInterfaceV1,
            ownership};
}

struct Mac165LoggedWrite {
    std::string key;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const Mac165LoggedWrite&, const Mac165LoggedWrite&) = default;
};

class Mac165DeviceHarness {
public:
    Mac165DeviceHarness() = default;

    // A fault in the device's control syntax ("mode-not-sticking 0 times 3"); throws when it does not parse.
    void inject(const std::string& text) {
        std::vector<std::string> words;
        for (std::size_t start = 0; start < text.size();) {
            const auto end = std::min(text.find(' ', start), text.size());
            words.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        auto parsed = virtualmac::parseDeviceFault(words);
        if (auto* message = std::get_if<std::string>(&parsed)) {
            throw std::invalid_argument(text + ": " + *message);
        }
        device.inject(std::get<virtualmac::DeviceFault>(parsed));
    }

    std::vector<virtualmac::CommandLogEntry> log() const { return device.commandLog(); }

    // The writes of the log from entry `from` on, in order.
    std::vector<Mac165LoggedWrite> writes(std::size_t from = 0) const {
        std::vector<Mac165LoggedWrite> found;
        const auto entries = log();
        for (std::size_t i = from; i < entries.size(); ++i) {
            if (entries[i].command == smc::writeCommand) {
                found.push_back({smc::fourCharText(entries[i].key), entries[i].bytes});
            }
        }
        return found;
    }

    std::uint64_t now() const { return clock.now().rawValue(); }

    ManualMonotonicClock clock{1'000'000'000};
    virtualmac::VirtualMacDevice device{clock};
    std::shared_ptr<Mac165VirtualMacTransport> transport =
        std::make_shared<Mac165VirtualMacTransport>(device);
    std::shared_ptr<Mac165AppleSMCIOPort> port = std::make_shared<Mac165AppleSMCIOPort>(transport);
    std::shared_ptr<Mac165ClockWaiter> waiter = std::make_shared<Mac165ClockWaiter>(clock);
};

// The five restoring writes, in their order.
inline const std::vector<Mac165LoggedWrite>& mac165RestoringLoggedWrites() {
    static const std::vector<Mac165LoggedWrite> writes{
        {"F0Md", {0}}, {"F0Tg", {0, 0, 0, 0}}, {"F1Md", {0}}, {"F1Tg", {0, 0, 0, 0}}, {"Ftst", {0}}};
    return writes;
}

} // namespace orvella::test
