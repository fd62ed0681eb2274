// STAND-IN fan adapter of the end-to-end tests: plain calls of the 80-byte structure on the device's socket.
#include "StandInDeviceFanAdapter.hpp"

#include <SMCExchange/SMCCallStructure.hpp>
#include <SMCExchange/SMCExchangeFrame.hpp>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace orvella::test {

namespace {

// The only result the manual-mode retry loop in apply waits out; any other nonzero result fails at
// once.
constexpr std::uint8_t badCommand = 0x82;

// The constructor and restoreAppleOwnership catch this type; apply lets it escape to its caller.
struct ControllerError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One connection to the controller, one blocking call at a time.
class Controller {
public:
    explicit Controller(const std::filesystem::path& socketPath) {
        descriptor_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = socketPath.string();
        // The path has to fit in sun_path together with the terminating NUL that the copy below
        // includes.
        if (descriptor_ < 0 || path.size() >= sizeof address.sun_path) {
            throw ControllerError{"no controller socket"};
        }
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (::connect(descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(descriptor_);
            throw ControllerError{"cannot reach the controller"};
        }
    }
    ~Controller() { ::close(descriptor_); }
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Asks for size bytes and returns only that many from the reply's data; a nonzero result code
    // throws.
    std::vector<std::uint8_t> read(std::string_view key, std::uint32_t size) {
        smc::SMCCallStructure call;
        call.key = smc::fourCharCode(key);
        call.command = smc::readCommand;
        call.dataSize = size;
        const auto reply = exchange(call);
        if (reply.result != 0) {
            throw ControllerError{"read refused"};
        }
        return {reply.data.begin(), reply.data.begin() + size};
    }

    // Returns the controller's result code instead of throwing, so callers decide whether a
    // refusal is fatal.
    std::uint8_t write(std::string_view key, std::span<const std::uint8_t> bytes) {
        smc::SMCCallStructure call;
        call.key = smc::fourCharCode(key);
        call.command = smc::writeCommand;
        call.dataSize = static_cast<std::uint32_t>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), call.data.begin());
        return exchange(call).result;
    }

    void writeOrThrow(std::string_view key, std::span<const std::uint8_t> bytes) {
        if (write(key, bytes) != 0) {
            throw ControllerError{"write refused"};
        }
    }

private:
    // Sends a request header and the encoded call, then reads a reply header; only a successful
    // reply that announces a full call structure has its body read and decoded.
    smc::SMCCallStructure exchange(const smc::SMCCallStructure& call) {
        const auto input = call.encoded();
        const auto header =
            smc::ExchangeRequestHeader{smc::callStructMethodSelector, smc::callStructureSize}.encoded();
        sendAll(header.data(), header.size());
        sendAll(input.data(), input.size());
        smc::ExchangeHeaderBytes replyHeader{};
        receiveAll(replyHeader.data(), replyHeader.size());
        const auto decoded = smc::ExchangeReplyHeader::decode(replyHeader);
        if (decoded.returnCode != smc::returnSuccess || decoded.outputSize != smc::callStructureSize) {
            throw ControllerError{"call failed"};
        }
        smc::CallBytes output{};
        receiveAll(output.data(), output.size());
        return smc::SMCCallStructure::decode(output);
    }
    void sendAll(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE; the loop
            // also covers partial sends.
            const auto sent = ::send(descriptor_, data, size, MSG_NOSIGNAL);
            if (sent <= 0) {
                throw ControllerError{"send failed"};
            }
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
    }
    void receiveAll(std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            const auto got = ::recv(descriptor_, data, size, 0);
            // A return of 0 means the peer closed before the full reply arrived; it is treated as
            // a failure like an error.
            if (got <= 0) {
                throw ControllerError{"receive failed"};
            }
            data += got;
            size -= static_cast<std::size_t>(got);
        }
    }

    int descriptor_ = -1;
};

bool automaticMode(std::uint8_t mode) {
    // Both 0 and 3 count as automatic; any other value, including the 1 that apply writes, does
    // not.
    return mode == 0 || mode == 3;
}

// Force-test off and both fans automatic.
bool systemOwnsFans(Controller& controller) {
    // Reads force-test and then each fan mode, stopping at the first check that fails; a failed
    // read throws ControllerError.
    return controller.read("Ftst", 1)[0] == 0 && automaticMode(controller.read("F0Md", 1)[0]) &&
           automaticMode(controller.read("F1Md", 1)[0]);
}

std::array<std::uint8_t, 4> floatBytes(float value) {
    std::array<std::uint8_t, 4> bytes{};
    // Copies the float's bytes in host byte order.
    std::memcpy(bytes.data(), &value, bytes.size());
    return bytes;
}

} // namespace

StandInDeviceFanAdapter::StandInDeviceFanAdapter(std::filesystem::path controllerSocket)
    : controllerSocket_(std::move(controllerSocket)) {
    try {
        Controller controller{controllerSocket_};
        // Any ControllerError during the probe, whether connecting, a failed call or a refused
        // read, makes the adapter unavailable.
        readiness_ = systemOwnsFans(controller) ? HelperAdapterReadiness::appleOwned
                                                : HelperAdapterReadiness::recoveryRequired;
    } catch (const ControllerError&) {
        readiness_ = HelperAdapterReadiness::unavailable;
    }
}

HelperAdapterReadiness StandInDeviceFanAdapter::readiness() {
    // lock_ serializes readiness, apply and restoreAppleOwnership against one another.
    std::lock_guard lock{lock_};
    return readiness_;
}

HardwareControlApplyResult StandInDeviceFanAdapter::apply(NormalizedDemand demand) {
    std::lock_guard lock{lock_};
    // Refused before any connection unless readiness is appleOwned, so recoveryRequired and
    // unavailable both throw here.
    if (readiness_ != HelperAdapterReadiness::appleOwned) {
        throw ControllerError{"control unavailable"};
    }
    // Each call opens its own connection, which the destructor closes on return or throw.
    Controller controller{controllerSocket_};
    // manual_ is set only once force-test and both modes are accepted; if this block throws
    // part-way, the next apply repeats it from force-test.
    if (!manual_) {
        const std::uint8_t on = 1;
        controller.writeOrThrow("Ftst", {&on, 1});
        // The controller refuses manual mode for a moment after force-test goes on.
        for (const char* mode : {"F0Md", "F1Md"}) {
            for (int attempt = 0;; ++attempt) {
                const auto result = controller.write(mode, {&on, 1});
                if (result == 0) {
                    break;
                }
                // Attempts run from 0 to 100, so a persistent refusal ends after 101 writes and
                // about 10 seconds of sleeping.
                if (result != badCommand || attempt == 100) {
                    throw ControllerError{"manual mode refused"};
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        manual_ = true;
    }
    // Maps the demand linearly, rounding half up: demand 0 gives 1350, 5000 gives 1350 + (22135000
    // + 5000) / 10000 = 3564, and 10000 gives 1350 + 4427 = 5777.
    const std::uint32_t rpm = 1350 + (static_cast<std::uint32_t>(demand.rawValue()) * 4427 + 5000) / 10000;
    const auto target = floatBytes(static_cast<float>(rpm));
    controller.writeOrThrow("F0Tg", target);
    controller.writeOrThrow("F1Tg", target);
    // Both targets are read back and compared byte for byte with what was written.
    if (controller.read("F0Tg", 4) != std::vector<std::uint8_t>(target.begin(), target.end()) ||
        controller.read("F1Tg", 4) != std::vector<std::uint8_t>(target.begin(), target.end())) {
        throw ControllerError{"target not taken"};
    }
    return HardwareControlApplyResult::applied;
}

AppleOwnershipRestoreStatus StandInDeviceFanAdapter::restoreAppleOwnership() {
    std::lock_guard lock{lock_};
    bool verified = false;
    try {
        Controller controller{controllerSocket_};
        const std::uint8_t off = 0;
        // Every write is tried, whatever the one before answered.
        for (const char* key : {"F0Md", "F1Md", "Ftst"}) {
            // The returned code is ignored; only the read-back check below decides the outcome.
            controller.write(key, {&off, 1});
        }
        // A connection or read failure inside the try leaves verified false.
        verified = systemOwnsFans(controller);
    } catch (const ControllerError&) {
    }
    // unavailable is never left; otherwise the check's outcome sets appleOwned or
    // recoveryRequired.
    if (readiness_ != HelperAdapterReadiness::unavailable) {
        readiness_ = verified ? HelperAdapterReadiness::appleOwned : HelperAdapterReadiness::recoveryRequired;
    }
    // A verified restoration clears manual_, so the next apply switches force-test and the manual
    // modes on again.
    manual_ = manual_ && !verified;
    return verified ? AppleOwnershipRestoreStatus::verifiedAppleOwned
                    : AppleOwnershipRestoreStatus::verificationFailed;
}

// An adapter that is unavailable at creation yields an unavailable binding; otherwise the binding
// pairs the adapter with a readiness query.
HelperAdapterBinding StandInDeviceFanAdapter::bind(const std::filesystem::path& controllerSocket) {
    auto adapter = std::make_shared<StandInDeviceFanAdapter>(controllerSocket);
    if (adapter->readiness() == HelperAdapterReadiness::unavailable) {
        return HelperAdapterBinding::unavailable();
    }
    // The lambda holds its own shared pointer, keeping the adapter alive for as long as the query
    // is held.
    return {adapter, [adapter] { return adapter->readiness(); }};
}

} // namespace orvella::test
