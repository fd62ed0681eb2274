// Fan controller calls over the device socket: one exchange through the helper's transport, one checked
// register read (key information, then the read), beside the same exchange as bare send and receive calls
// on a plain connected socket; and an exchange on a fresh connection after the last one was lost, beside a
// bare connect, exchange and close. The device's model answers in a thread of this process.
#include <SMCExchange/SMCExchangeFrame.hpp>
#include <SMCWriteCandidate/Mac165AppleSMCIOPort.hpp>
#include <SMCWriteCandidate/Mac165AppleSMCSocketTransport.hpp>
#include <SMCWriteCandidate/Mac165SMCABIParameter.hpp>
#include <SMCWriteCandidate/Mac165SMCIOError.hpp>
#include <Support/SocketBytes.hpp>
#include <Support/TemporaryFolder.hpp>
#include <VirtualMac/DeviceFault.hpp>
#include <VirtualMac/Testing/VirtualMacServer.hpp>
#include <VirtualMac/VirtualMacDevice.hpp>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace orvella {
namespace {

// The device's model on its sockets, served by a thread of this process for the whole run.
struct Device {
    test::TemporaryFolder folder;
    ManualMonotonicClock clock{0};
    virtualmac::VirtualMacDevice device{clock};
    test::VirtualMacServer server{device, folder.path()};
    std::filesystem::path path() const { return folder.path() / "smc.sock"; }
};

Device& server() {
    static Device* instance = new Device();
    return *instance;
}

const Mac165SMCTransportRequest keyInformation{
    Mac165SMCRegister::fan1Target, Mac165SMCCommand::keyInformation, 0, {}};

using Frame = std::array<std::uint8_t, smc::exchangeHeaderSize + smc::callStructureSize>;

Frame requestFrame() {
    Frame request{};
    const auto header =
        smc::ExchangeRequestHeader{smc::callStructMethodSelector, smc::callStructureSize}.encoded();
    const auto body = Mac165SMCABIParameter(keyInformation).bytes();
    std::copy(header.begin(), header.end(), request.begin());
    std::copy(body.begin(), body.end(), request.begin() + smc::exchangeHeaderSize);
    return request;
}

// A plain connection to the device's controller socket, or -1.
int bareConnection() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    server().path().string().copy(address.sun_path, sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void BM_BareSocketExchange(benchmark::State& state) {
    const int fd = bareConnection();
    if (fd < 0) {
        state.SkipWithError("cannot connect");
        return;
    }
    const Frame request = requestFrame();
    Frame reply{};
    for (auto _ : state) {
        if (!test::sendAll(fd, request.data(), request.size()) ||
            !test::readAll(fd, reply.data(), reply.size())) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
    ::close(fd);
}
BENCHMARK(BM_BareSocketExchange);

void BM_BareConnectExchangeClose(benchmark::State& state) {
    const Frame request = requestFrame();
    Frame reply{};
    for (auto _ : state) {
        const int fd = bareConnection();
        if (fd < 0 || !test::sendAll(fd, request.data(), request.size()) ||
            !test::readAll(fd, reply.data(), reply.size())) {
            state.SkipWithError("exchange failed");
            break;
        }
        ::close(fd);
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_BareConnectExchangeClose);

void BM_TransportExchange(benchmark::State& state) {
    Mac165AppleSMCSocketTransport transport(server().path());
    for (auto _ : state) {
        benchmark::DoNotOptimize(transport.transact(keyInformation));
    }
}
BENCHMARK(BM_TransportExchange);

// The exchange after a lost one: a fresh connection, the check of who serves the socket, the call. The
// connection is given up outside the timing, with the device's model dropping one call.
void BM_TransportExchangeOnAFreshConnection(benchmark::State& state) {
    Mac165AppleSMCSocketTransport transport(server().path());
    const auto drop = virtualmac::parseDeviceFault({"transport", "drop", "times", "1"});
    for (auto _ : state) {
        state.PauseTiming();
        server().device.inject(std::get<virtualmac::DeviceFault>(drop));
        try {
            transport.transact(keyInformation);
        } catch (const Mac165SMCIOError&) {
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(transport.transact(keyInformation));
    }
}
BENCHMARK(BM_TransportExchangeOnAFreshConnection);

void BM_TypedPortRead(benchmark::State& state) {
    Mac165AppleSMCIOPort port(std::make_shared<Mac165AppleSMCSocketTransport>(server().path()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(port.read(Mac165SMCRegister::fan1Target));
    }
}
BENCHMARK(BM_TypedPortRead);

} // namespace
} // namespace orvella
