// Feeds a peer's bytes to the virtual device: as a controller exchange, a control line or a facts line.
// An exchange answers nothing, 80 bytes or (by fault) 79; a fault the control channel accepted describes
// itself in a text that parses back to the same fault.
#include <VirtualMac/DeviceChannels.hpp>
#include <VirtualMac/VirtualMacDevice.hpp>
#include <cstdlib>
#include <sstream>
#include <string>

using namespace orvella;
using namespace orvella::virtualmac;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ManualMonotonicClock clock{0};
    static VirtualMacDevice device{clock};
    if (size < 2) {
        return 0;
    }
    const std::uint8_t channel = data[0] % 3;
    const std::uint32_t peer = data[1] % 2 == 0 ? 0 : 65534;
    const std::span<const std::uint8_t> rest{data + 2, size - 2};
    const std::string line(rest.begin(), rest.end());
    clock.advance(Duration::milliseconds(data[1]));

    if (channel == 0) {
        const auto reply = device.exchange(2, rest, peer);
        const auto length = reply.output.size();
        if (length != 0 && length != 79 && length != 80) {
            std::abort();
        }
    } else if (channel == 1) {
        const auto before = device.faults().size();
        const auto reply = performControl(device, line);
        const auto faults = device.faults();
        if (reply.ok && line.starts_with("fault") && faults.size() == before + 1) {
            std::istringstream stream{describe(faults.back())};
            std::vector<std::string> words;
            for (std::string word; stream >> word;) {
                words.push_back(word);
            }
            const auto again = parseDeviceFault(words);
            const auto* fault = std::get_if<DeviceFault>(&again);
            if (fault == nullptr || describe(*fault) != describe(faults.back())) {
                std::abort();
            }
        }
    } else {
        performFacts(device, line);
    }
    device.clearFaults();
    device.clearCommandLog();
    return 0;
}
