// One complete pass against the device model, and a monitoring-only pass on this real machine.
#include <Support/SystemBridgeTest.hpp>
#include <SystemMetrics/HardwareIdentityCollector.hpp>
#include <SystemMetrics/SystemMetricsCoordinator.hpp>
#include <algorithm>
#include <unistd.h>

namespace orvella::test::system_metrics_coordinator_tests {
namespace {

class SystemMetricsPass : public BridgeTest {
protected:
    // Wires a host collector on the fixture's clock_, a process collector at full capacity and an
    // SMC collector for the identity's hardware, so the SMC side follows whatever machine the
    // identity names.
    SystemMetricsCoordinator coordinator(const HardwareIdentityReport& identity) {
        return SystemMetricsCoordinator(std::make_shared<HostMetricsCollector>(clock_),
                                        // The live pass reads this machine's processes, which on a busy
                                        // build machine can be more than the agent's usual 1024.
                                        ProcessMetricsCollector(ProcessMetricsCollector::maximumCapacity),
                                        SMCReadCollector(identity.hardware));
    }
};

// The ranges the agent keeps, by key family.
bool insideAgentRange(const TemperatureReading& reading) {
    // Dereferences the value without a check; in this file it is called only on temperatures a
    // pass reported.
    const double value = *reading.celsius.value();
    // Battery keys allow -5 to 80, Tp, Te and Tg keys 5 to 125, and every other key -10 to 110,
    // all bounds inclusive.
    if (reading.id.starts_with("TB")) {
        return value >= -5 && value <= 80;
    }
    if (reading.id.starts_with("Tp") || reading.id.starts_with("Te") || reading.id.starts_with("Tg")) {
        return value >= 5 && value <= 125;
    }
    return value >= -10 && value <= 110;
}

// The process tree, host texts and device model feed every collector; the clock advance lets the
// model reach idle before the identity and the pass are read.
TEST_F(SystemMetricsPass, TheCertifiedMachineOnTheDevice) {
    useProcTree("proc-processes");
    writeProc("meminfo", test::readFile(bridgeFixture("proc-host/meminfo")));
    writeProc("loadavg", test::readFile(bridgeFixture("proc-host/loadavg")));
    startDevice();
    clock_.advance(Duration::seconds(30)); // the model settles at idle
    const auto identity = HardwareIdentityCollector{}.collect();
    EXPECT_EQ(identity.hardware.modelIdentifier, "Mac16,5");
    EXPECT_EQ(identity.operatingSystem.version, "15.5.0");
    EXPECT_FALSE(identity.operatingSystem.isPreview);
    EXPECT_FALSE(identity.virtualized);

    auto metrics = coordinator(identity);
    // Nothing moves the clock during collect, so the pass is stamped with the instant taken just
    // before it.
    const auto instant = clock_.now();
    const auto pass = metrics.collect();
    EXPECT_EQ(pass.host.timestamp, instant);
    ASSERT_EQ(pass.host.temperatures.size(), 33u);
    EXPECT_TRUE(std::all_of(pass.host.temperatures.begin(), pass.host.temperatures.end(), insideAgentRange));
    // The ends of the list pin the order in which the pass reports temperatures.
    EXPECT_EQ(pass.host.temperatures.front().id, "TaLP");
    EXPECT_EQ(pass.host.temperatures.back().id, "Tm2p");
    ASSERT_EQ(pass.host.fans.size(), 2u);
    EXPECT_EQ(pass.fanTopology, FanTopologyObservation::active(2));
    EXPECT_EQ(pass.host.thermalState, ProductThermalState::nominal);
    // A first pass has no earlier CPU sample to compare with, hence this note; the live test below
    // collects twice to get past it.
    EXPECT_EQ(pass.host.cpuUsage.note(), "Initial sample");
    EXPECT_EQ(pass.processes.size(), 4u);

    // The controller's count unreadable and no fans seen: ambiguous.
    model_->inject({.effect = virtualmac::ResultFault{.key = std::nullopt,
                                                      .command = std::nullopt,
                                                      .result = 0x84,
                                                      .applyWrite = false},
                    .remaining = std::nullopt});
    // The injected ResultFault names no key or command and sets no remaining count. Under it the
    // pass gets neither fans nor temperatures, and an unreadable report with zero fans seen
    // classifies as ambiguous.
    const auto silent = metrics.collect();
    EXPECT_TRUE(silent.host.fans.empty());
    EXPECT_TRUE(silent.host.temperatures.empty());
    EXPECT_EQ(silent.fanTopology, FanTopologyObservation::ambiguous());
}

TEST_F(SystemMetricsPass, MonitoringOnlyOnThisMachine) {
    // Clearing both root overrides makes the collectors read this machine instead of the fixture
    // trees.
    environment_.set("ORVELLA_PROC_ROOT", std::nullopt);
    environment_.set("ORVELLA_SYS_ROOT", std::nullopt);
    const auto identity = HardwareIdentityCollector{}.collect();
    // Guards that the identity is this machine's, not the device model's.
    EXPECT_NE(identity.hardware.modelIdentifier, "Mac16,5");
    auto metrics = coordinator(identity);
    // The first pass only primes CPU usage; the second is the one checked.
    metrics.collect();
    const auto pass = metrics.collect();
    EXPECT_TRUE(pass.host.temperatures.empty());
    EXPECT_TRUE(pass.host.fans.empty());
    EXPECT_EQ(pass.fanTopology, FanTopologyObservation::ambiguous());
    EXPECT_EQ(pass.host.thermalState, ProductThermalState::unavailable);
    EXPECT_GT(pass.host.memoryTotalBytes, 0u);
    EXPECT_EQ(pass.host.memoryUsedBytes.quality(), MeasurementQuality::good);
    EXPECT_NE(pass.host.cpuUsage.note(), "Initial sample");
    // The test binary finds its own process by pid and expects its name and some consumed CPU
    // time.
    const auto self =
        std::find_if(pass.processes.begin(), pass.processes.end(),
                     [](const ProcessCounters& counters) { return counters.identity.pid() == ::getpid(); });
    ASSERT_NE(self, pass.processes.end());
    EXPECT_EQ(self->identity.executableName(), "SystemMetricsTests");
    EXPECT_GT(self->userTimeNanoseconds + self->systemTimeNanoseconds, 0u);
}

} // namespace
} // namespace orvella::test::system_metrics_coordinator_tests
