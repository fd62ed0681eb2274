// The runtime as the agent composes it, on the test's hand: a scripted machine, a real telemetry store
// and real defaults suites in a temporary folder, the real control lifecycle and loop in front of a
// scripted helper, a hand-moved clock and a hand-woken sleeper, all on one io_context the test runs.
#pragma once

#include "ControlTestSupport.hpp"

#include <AgentRuntime/AgentDefaultsStores.hpp>
#include <AgentRuntime/AgentRuntime.hpp>
#include <AgentRuntime/Testing/CertifiedMachine.hpp>
#include <AgentRuntime/Testing/ManualSamplingSleeper.hpp>
#include <AgentRuntime/Testing/RecordingEventLog.hpp>
#include <AgentRuntime/Testing/ScriptedSystemMetrics.hpp>
#include <AgentServices/AgentControlLoop.hpp>
#include <Support/ManualWallClock.hpp>
#include <Support/ScopedEnvironment.hpp>
#include <Support/TemporaryFolder.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvella::test {

// Used to express the monotonic clock's start, 1000 s, in nanoseconds.
inline constexpr std::uint64_t nanosecondsPerSecond = 1'000'000'000;

using testing::certifiedCell;
using testing::certifiedMachine;

// What the scripted machine reports on each pass until the test changes it.
struct ScriptedMachine {
    // A nullopt entry becomes an unavailable measurement through measured, not a missing sensor.
    std::vector<std::optional<double>> temperatures{61.5, 55.0};
    std::vector<double> fanRPM{2200, 2300};
    std::optional<double> cpuUsage = 0.25;
    std::optional<double> loadAverage = 2.0;
    ProductThermalState thermalState = ProductThermalState::nominal;
    // Matches the two fans that fanRPM reports by default.
    FanTopologyObservation fanTopology = FanTopologyObservation::active(2);
    // Empty unless a test adds process counters.
    std::vector<ProcessCounters> processes;
};

// Either way the source is kept, so an unavailable reading still says where it was sought.
inline Measurement<double> measured(std::optional<double> value, MeasurementSource source) {
    return value ? Measurement<double>::good(*value, source) : Measurement<double>::unavailable(source);
}

inline SystemMetricsSample sampleOf(const ScriptedMachine& machine, MonotonicInstant timestamp,
                                    Date wallTime) {
    // Memory is fixed at 8 GiB used of 64 GiB: 8ULL << 30 is 8 × 2^30 bytes.
    HostSample host{
        .timestamp = timestamp,
        .wallTime = wallTime,
        .cpuUsage = measured(machine.cpuUsage, MeasurementSource::hostStatistics),
        .memoryUsedBytes = Measurement<std::uint64_t>::good(8ULL << 30, MeasurementSource::hostStatistics),
        .memoryTotalBytes = 64ULL << 30,
        .loadAverage1Minute = measured(machine.loadAverage, MeasurementSource::hostStatistics),
        .thermalState = machine.thermalState,
        .temperatures = {},
        .fans = {},
    };
    for (std::size_t i = 0; i < machine.temperatures.size(); ++i) {
        // Ids and labels come from the index: i = 0 gives "Tp00" and "Performance core 1", and i =
        // 10 would give "Tp010".
        host.temperatures.push_back(
            TemperatureReading{.id = "Tp0" + std::to_string(i),
                               .label = "Performance core " + std::to_string(i + 1),
                               .celsius = measured(machine.temperatures[i], MeasurementSource::appleSMC)});
    }
    for (std::size_t i = 0; i < machine.fanRPM.size(); ++i) {
        // The fan id is its index, and each fan reports fixed limits of 1350 and 5777 rpm.
        host.fans.push_back(FanReading{.id = static_cast<std::int64_t>(i),
                                       .actualRPM = measured(machine.fanRPM[i], MeasurementSource::appleSMC),
                                       .minimumRPM = measured(1350, MeasurementSource::appleSMC),
                                       .maximumRPM = measured(5777, MeasurementSource::appleSMC)});
    }
    return SystemMetricsSample{
        .host = std::move(host), .processes = machine.processes, .fanTopology = machine.fanTopology};
}

class AgentRuntimeFixture : public ::testing::Test {
protected:
    AgentRuntimeFixture() {
        // Points the configuration and data homes into the temporary folder; environment_ undoes
        // the change when it goes.
        environment_.set("ORVELLA_CONFIG_HOME", (folder_.path() / "config").string());
        environment_.set("ORVELLA_DATA_HOME", (folder_.path() / "data").string());
        // Built in the body because the lambda captures this. It reads machine_ on each sample, so
        // test edits show on the next pass; the index argument is ignored.
        metrics_ = std::make_shared<testing::ScriptedSystemMetrics>(
            [this](std::size_t) { return sampleOf(machine_, clock_->now(), Date::from(wallClock_->now())); });
    }
    ~AgentRuntimeFixture() override {
        // A sampling task ends once its runtime is gone and its sleep is over.
        runtime_.reset();
        // Wakes the sleep the sampling task is waiting in, then settle lets that task finish.
        sleeper_->finish();
        driver_.settle();
    }

    std::shared_ptr<TelemetryStore> openStore() {
        // Opens a fresh store object over the default URL on each call.
        return std::make_shared<TelemetryStore>(TelemetryStore::defaultDatabaseURL(), 86400, "test-boot");
    }

    // The runtime over what the fixture holds now, as `adjust` changes it; the stores load what is in
    // the folder.
    void makeRuntime(const std::function<void(AgentRuntimeDependencies&)>& adjust = {}) {
        // The store is opened once and kept across makeRuntime calls; with useStore_ false it
        // stays null.
        if (!store_ && useStore_) {
            store_ = openStore();
        }
        // The defaults suites are reopened on each call, loading whatever an earlier runtime saved
        // in the folder.
        defaults_ = AgentDefaultsStores::open(log_, "Mac16,5|15");
        const auto configuration = AgentControlLoopConfiguration{ClientInstanceID{UUID::random()}, fullLease};
        // A new loop and lifecycle are built on each call, bound to the test's io_context, the
        // scripted helper and the shared clock.
        auto loop = AgentControlLoop::make(driver_.io.get_executor(), helper_, clock_,
                                           std::make_shared<SequentialRequestIDs>(), configuration);
        lifecycle_ = AgentControlLifecycleCoordinator::make(driver_.io.get_executor(), loop, status_);
        AgentRuntimeDependencies dependencies{
            .metrics = metrics_,
            .environment = machineEnvironment_,
            .clock = clock_,
            .store = store_,
            .preferenceStore = defaults_.preferences,
            .controlLifecycle = lifecycle_,
            .signatureStore = defaults_.workloadSignatures,
            .adaptiveModelStore = adaptiveModelStore_ ? adaptiveModelStore_ : defaults_.adaptiveModel,
            .logger = log_,
            .blockingExecutor = driver_.io.get_executor(),
            .sleeper = sleeper_,
            .wallClock = wallClock_,
            .processorCount = 8,
            .episodeIDs = &UUID::random,
        };
        // Runs last, so adjust may override any field, including the ones just chosen.
        if (adjust) {
            adjust(dependencies);
        }
        runtime_ = AgentRuntime::make(driver_.io.get_executor(), std::move(dependencies));
    }

    // Starts an operation and runs what is ready; the flag is set once it has ended.
    std::shared_ptr<bool> begin(asio::awaitable<void> operation) {
        // Shared because the completion handler outlives this call. Settling runs only what is
        // ready, so the operation may still be pending on return.
        auto ended = std::make_shared<bool>(false);
        asio::co_spawn(driver_.io, std::move(operation), [ended](std::exception_ptr error) {
            // A thrown exception fails the test, but ended is still set.
            EXPECT_FALSE(error) << "a runtime operation threw";
            *ended = true;
        });
        driver_.settle();
        return ended;
    }

    // One pass, 2 s after the previous one.
    void pass() {
        // Both clocks move 2 s together, keeping sample timestamps and wall times aligned; run
        // waits until the sample finishes.
        clock_->advance(Duration::seconds(2));
        wallClock_->advance(std::chrono::seconds(2));
        driver_.run(runtime_->sample());
    }
    void passes(int count) {
        for (int i = 0; i < count; ++i) {
            pass();
        }
    }
    AgentRuntime::State state() { return driver_.run(runtime_->state()); }
    std::shared_ptr<const DashboardSnapshot> latest() { return driver_.run(runtime_->latestSnapshot()); }

    // Declared first, so it is destroyed last, after every member that may use files inside it.
    TemporaryFolder folder_;
    ScopedEnvironment environment_;
    ActorDriver driver_;
    std::shared_ptr<ManualMonotonicClock> clock_ =
        std::make_shared<ManualMonotonicClock>(1000 * nanosecondsPerSecond);
    std::shared_ptr<ManualWallClock> wallClock_ =
        std::make_shared<ManualWallClock>(WallClockTime{} + std::chrono::seconds(1'750'000'000));
    std::shared_ptr<testing::RecordingEventLog> log_ = std::make_shared<testing::RecordingEventLog>();
    ScriptedMachine machine_;
    std::shared_ptr<testing::ScriptedSystemMetrics> metrics_;
    std::shared_ptr<testing::ManualSamplingSleeper> sleeper_ =
        std::make_shared<testing::ManualSamplingSleeper>();
    std::shared_ptr<ScriptedHelperControlClient> helper_ = std::make_shared<ScriptedHelperControlClient>();
    std::shared_ptr<ScriptedStatusProvider> status_ =
        std::make_shared<ScriptedStatusProvider>(HelperProvisioningStatus::authenticated);
    AgentRuntimeEnvironment machineEnvironment_ = certifiedMachine();
    // Set to false before makeRuntime to run with no telemetry store.
    bool useStore_ = true;
    std::shared_ptr<TelemetryStore> store_;
    // Set to stand between the runtime and the adaptive model's suite.
    std::shared_ptr<AdaptiveThermalModelPersisting> adaptiveModelStore_;
    AgentDefaultsStores defaults_;
    std::shared_ptr<AgentControlLifecycleCoordinator> lifecycle_;
    std::shared_ptr<AgentRuntime> runtime_;
};

} // namespace orvella::test
