// Passes against the device program on its scripted thermal model: the real collectors over real sockets,
// the real store on a thread of its own, and no helper until a scripted one answers.
#include "AgentRuntimeFixture.hpp"

#include <AgentRuntime/OffloadedSystemMetricsProvider.hpp>
#include <SystemMetrics/HardwareIdentityCollector.hpp>
#include <VirtualMac/Testing/VirtualMacProcess.hpp>
#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace orvella::test {
namespace {

// One request on the device's control channel; true when it answered "ok".
bool control(const std::filesystem::path& socketPath, const std::string& request) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    std::string reply;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string line = request + "\n";
        if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
            char byte = 0;
            while (::recv(fd, &byte, 1, 0) == 1 && byte != '\n') {
                reply.push_back(byte);
            }
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return reply.starts_with("ok");
}

class DeviceEndToEndTest : public AgentRuntimeFixture {
protected:
    void SetUp() override {
        device_.emplace(ORVELLA_VIRTUAL_MAC_PROGRAM, directory_);
        ASSERT_EQ(device_->firstLine(), "ready " + directory_.string());
        environment_.set("ORVELLA_VIRTUAL_MAC_DIR", directory_.string());
    }
    void TearDown() override {
        runtime_.reset();
        sleeper_->finish();
        driver_.settle();
        pool_.join();
    }

    // One pass, 2 s after the previous one on the runtime's clock.
    void devicePass() {
        clock_->advance(Duration::seconds(2));
        await(runtime_->sample());
    }

    // Runs the test's event loop until the operation has ended; the collectors and the store answer
    // from the pool's threads.
    void await(asio::awaitable<void> operation) {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        asio::co_spawn(driver_.io, std::move(operation), [ended](std::exception_ptr error) {
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& thrown) {
                    ADD_FAILURE() << "the operation threw: " << thrown.what();
                }
            }
            *ended = true;
        });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        driver_.io.restart();
        while (!*ended && std::chrono::steady_clock::now() < giveUp) {
            driver_.io.run_one_for(std::chrono::milliseconds(200));
            driver_.io.restart();
        }
        ASSERT_TRUE(*ended) << "the operation never ended";
    }

    std::filesystem::path directory_ = folder_.path() / "virtual-mac";
    std::optional<VirtualMacProcess> device_;
    asio::thread_pool pool_{2};
};

TEST_F(DeviceEndToEndTest, TheSnapshotShowsTheDeviceAndControlWaitsForTheHelper) {
    const HardwareIdentityReport identity = HardwareIdentityCollector{}.collect();
    ASSERT_EQ(identity.hardware.modelIdentifier, "Mac16,5");
    const SystemMonotonicClock systemClock;
    auto coordinator = std::make_shared<SystemMetricsCoordinator>(
        std::make_shared<HostMetricsCollector>(systemClock), ProcessMetricsCollector(1024),
        SMCReadCollector(identity.hardware));
    // The fans are wanted: balanced at a pinned 90 °C die, which the sensors show from the model's next
    // step on.
    AgentDefaultsStores::open(log_, "Mac16,5|15").preferences->saveProfile(CoolingProfile::balanced);
    ASSERT_TRUE(control(directory_ / "control.sock", "temperature 90"));
    const auto hot = [&] {
        const auto readings = SMCReadCollector(identity.hardware).collectTemperatures();
        return std::any_of(readings.begin(), readings.end(), [](const TemperatureReading& reading) {
            return reading.celsius.value() && *reading.celsius.value() > 80;
        });
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!hot() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(hot());

    // The runtime and the control loop read one clock; the host collector the system's own.
    clock_ = std::make_shared<ManualMonotonicClock>(systemClock.now().rawValue());
    machineEnvironment_ = AgentRuntimeEnvironment{.hardware = identity.hardware,
                                                  .operatingSystem = identity.operatingSystem,
                                                  .virtualized = identity.virtualized,
                                                  .activeControlSupport = certifiedCell()};
    status_->status = HelperProvisioningStatus::enabledAwaitingAuthentication; // nobody answers yet
    // The real collectors and the store on the pool's threads; only the runtime's strand on the loop.
    makeRuntime([&](AgentRuntimeDependencies& dependencies) {
        dependencies.metrics =
            std::make_shared<OffloadedSystemMetricsProvider>(coordinator, pool_.get_executor());
        dependencies.blockingExecutor = pool_.get_executor();
    });
    await(runtime_->powerEventMonitoringStarted());

    devicePass();
    devicePass();
    auto snapshot = latest();
    ASSERT_TRUE(snapshot);
    const HostSample& host = snapshot->host();
    ASSERT_EQ(host.temperatures.size(), 33u);
    EXPECT_EQ(host.temperatures.front().id, "TaLP");
    const auto hottest = maximumTemperature(host);
    ASSERT_TRUE(hottest);
    EXPECT_GT(*hottest, 80.0) << "the pinned die shows in the readings";
    ASSERT_EQ(host.fans.size(), 2u);
    for (const auto& fan : host.fans) {
        EXPECT_TRUE(fan.actualRPM.value());
        EXPECT_EQ(fan.maximumRPM.value(), 5777.0);
    }
    EXPECT_FALSE(snapshot->processImpacts().empty()) << "this machine's processes";
    EXPECT_EQ(snapshot->capability().cooling,
              CoolingCapability::controllable("apple-silicon-fan-v1:Mac16,5"));
    EXPECT_EQ(snapshot->controlState()->phase(), CoolingControlPhase::awaitingHelperAuthentication);
    EXPECT_TRUE(helper_->calls.empty()) << "no request to a helper that does not answer";
    EXPECT_EQ(store_->recent(10).size(), 2u);

    // The helper answers: the next pass takes control.
    status_->status = HelperProvisioningStatus::authenticated;
    devicePass();
    snapshot = latest();
    EXPECT_EQ(snapshot->controlState()->phase(), CoolingControlPhase::active);
    EXPECT_EQ(snapshot->controlState()->helperStatus(), HelperProvisioningStatus::authenticated);
    EXPECT_EQ(helper_->takeCalls(), (std::vector<std::string>{"acquire", "update s1#1"}));
    EXPECT_EQ(snapshot->revision(), 3u);
    EXPECT_EQ(store_->recent(10).back(), *snapshot);
}

} // namespace
} // namespace orvella::test
