// One sampling pass of the agent's runtime, with collection replaced by a replayed 1024-process sample, a
// real store and a helper that answers at once, beside the work a pass cannot avoid: the analytics of one
// pass (impacts, applications, workloads, episode and notifications, heat debt, RC forecast over 600
// samples) and one store append of the same snapshot. Both run on the calling thread.
#include <AgentRuntime/AgentRuntime.hpp>
#include <AgentRuntime/Testing/CertifiedMachine.hpp>
#include <AgentRuntime/Testing/ManualSamplingSleeper.hpp>
#include <AgentRuntime/Testing/ScriptedSystemMetrics.hpp>
#include <AgentServices/AgentControlLoop.hpp>
#include <AgentServices/FixedHelperProvisioningStatusProvider.hpp>
#include <AgentServices/UUIDControlRequestIDGenerator.hpp>
#include <AgentServices/UserDefaultsCoolingPreferenceStore.hpp>
#include <Platform/Defaults/InMemoryUserDefaults.hpp>
#include <Support/TemporaryFolder.hpp>
#include <ThermalCore/EphemeralAdaptiveThermalModelStore.hpp>
#include <ThermalCore/RepresentativeTemperature.hpp>
#include <ThermalLogging/API/NoOpEventLogger.hpp>
#include <WorkloadSignatures/EphemeralWorkloadSignatureStore.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <benchmark/benchmark.h>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace orvella {
namespace {

constexpr std::size_t processCount = 1024;
constexpr std::size_t historyLength = 600;
constexpr std::size_t sensorCount = 24;
constexpr std::uint64_t twoSeconds = 2'000'000'000;

// Rows are dated from the start of the run on, so that a prune finds nothing to delete, as in the first
// day of the agent; the baseline prunes nothing either.
Date startedAt() {
    static const Date start = Date::from(SystemWallClock().now());
    return start;
}

// The machine of the analytics benchmark: 1024 processes whose counters grow every pass, 24 sensors and
// two fans.
struct Machine {
    std::vector<ProcessCounters> counters;
    std::vector<std::array<std::uint64_t, 3>> growth;
    std::uint64_t pass = 0;

    Machine() {
        static const char* const names[] = {"clang",        "swift-frontend", "docker",     "ffmpeg",
                                            "WindowServer", "kernel_task",    "mds_stores", "Safari",
                                            "node",         "python3"};
        for (std::size_t i = 0; i < processCount; ++i) {
            std::string name = i < 40 ? names[i % 10] : "daemon" + std::to_string(i % 300);
            std::optional<std::string> bundle;
            if (i % 7 == 0) {
                bundle = "com.example.app" + std::to_string(i % 60);
            }
            counters.push_back(ProcessCounters{
                .identity = ProcessIdentity{ProcessIdentity::Fields{
                    .pid = static_cast<std::int32_t>(100 + i),
                    .startTimeSeconds = 1'700'000'000 + i,
                    .startTimeMicroseconds = static_cast<std::uint32_t>(i),
                    .executableName = name,
                    .bundleIdentifier = bundle,
                }},
                .parentPID = 1,
                .userTimeNanoseconds = 1'000'000'000ULL * i,
                .systemTimeNanoseconds = 100'000'000,
                .wakeups = 10 * i,
                .bytesRead = 4096 * i,
                .bytesWritten = 1024 * i,
                .residentBytes = 50'000'000 + 10'000 * i,
                .instructions = std::nullopt,
                .cycles = std::nullopt,
            });
            growth.push_back({(i * 7919) % 2'000'000'000, (i * 31) % 2000, (i * 104'729) % 80'000'000});
        }
    }

    static HostSample sample(std::uint64_t nanoseconds, double hottest) {
        HostSample host{
            .timestamp = MonotonicInstant(nanoseconds),
            .wallTime =
                Date(startedAt().timeIntervalSinceReferenceDate() + static_cast<double>(nanoseconds) / 1e9),
            .cpuUsage = Measurement<double>::good(0.6, MeasurementSource::hostStatistics),
            .memoryUsedBytes =
                Measurement<std::uint64_t>::good(8'000'000'000, MeasurementSource::hostStatistics),
            .memoryTotalBytes = 16'000'000'000,
            .loadAverage1Minute = Measurement<double>::good(3.5, MeasurementSource::hostStatistics),
            .thermalState = ProductThermalState::fair,
            .temperatures = {},
            .fans = {},
        };
        for (std::size_t s = 0; s < sensorCount; ++s) {
            host.temperatures.push_back(TemperatureReading{
                .id = "Tp" + std::to_string(s),
                .label = "Sensor " + std::to_string(s),
                .celsius =
                    Measurement<double>::good(hottest - static_cast<double>(s), MeasurementSource::appleSMC),
            });
        }
        for (std::int64_t fan = 0; fan < 2; ++fan) {
            host.fans.push_back(
                FanReading{.id = fan,
                           .actualRPM = Measurement<double>::good(3200, MeasurementSource::appleSMC),
                           .minimumRPM = Measurement<double>::good(1350, MeasurementSource::appleSMC),
                           .maximumRPM = Measurement<double>::good(5777, MeasurementSource::appleSMC)});
        }
        return host;
    }

    // Every counter grows by one interval; the hottest sensor swings around 80 °C.
    HostSample advance() {
        ++pass;
        for (std::size_t i = 0; i < processCount; ++i) {
            counters[i].userTimeNanoseconds += growth[i][0];
            counters[i].wakeups += growth[i][1];
            counters[i].bytesRead += growth[i][2];
        }
        return sample(pass * twoSeconds, 80 + 6 * std::sin(static_cast<double>(pass) / 40));
    }
};

// The runtime as the agent composes it, with its store in a temporary folder, run on this thread.
struct RuntimeUnderTest {
    test::TemporaryFolder folder;
    asio::io_context io;
    std::shared_ptr<ManualMonotonicClock> clock = std::make_shared<ManualMonotonicClock>(0);
    Machine machine;
    std::shared_ptr<TelemetryStore> store =
        std::make_shared<TelemetryStore>(folder.path() / "telemetry.sqlite3", 86400, "bench");
    std::shared_ptr<testing::AnsweringHelper> helper = std::make_shared<testing::AnsweringHelper>();
    std::shared_ptr<AgentRuntime> runtime;
    std::optional<SystemMetricsSample> prepared;

    RuntimeUnderTest() {
        // Balanced on the certified cell: around 80 °C every pass sends the helper an update.
        auto preferences =
            std::make_shared<UserDefaultsCoolingPreferenceStore>(std::make_shared<InMemoryUserDefaults>());
        preferences->saveProfile(CoolingProfile::balanced);
        auto loop = AgentControlLoop::make(
            io.get_executor(), helper, clock, std::make_shared<UUIDControlRequestIDGenerator>(),
            {ClientInstanceID{UUID::random()}, LeaseDuration::validatingNanoseconds(50'400'000'000)});
        auto lifecycle = AgentControlLifecycleCoordinator::make(
            io.get_executor(), loop,
            std::make_shared<FixedHelperProvisioningStatusProvider>(HelperProvisioningStatus::authenticated));
        // Collection replays the sample prepared before the pass.
        auto metrics = std::make_shared<testing::ScriptedSystemMetrics>(
            [this](std::size_t) { return std::move(*std::exchange(prepared, std::nullopt)); });
        runtime = AgentRuntime::make(
            io.get_executor(),
            AgentRuntimeDependencies{
                .metrics = metrics,
                .environment = testing::certifiedMachine(),
                .clock = clock,
                .store = store,
                .preferenceStore = preferences,
                .controlLifecycle = lifecycle,
                .signatureStore = std::make_shared<EphemeralWorkloadSignatureStore>(),
                .adaptiveModelStore = std::make_shared<EphemeralAdaptiveThermalModelStore>(),
                .logger = std::make_shared<NoOpEventLogger>(),
                .blockingExecutor = io.get_executor(),
                .sleeper = std::make_shared<testing::ManualSamplingSleeper>(),
                .processorCount = 10,
            });
        run(runtime->powerEventMonitoringStarted());
        // A full in-memory history, as after the first 20 minutes.
        for (std::size_t i = 0; i < historyLength; ++i) {
            pass();
        }
    }

    void run(asio::awaitable<void> operation) {
        bool ended = false;
        asio::co_spawn(io, std::move(operation), [&ended](std::exception_ptr error) {
            if (error) {
                std::rethrow_exception(error);
            }
            ended = true;
        });
        io.restart();
        io.run();
        if (!ended) {
            throw std::runtime_error("the runtime's operation did not end");
        }
    }
    // The next pass's reading, as the collectors would hand it over.
    void prepare() {
        clock->advance(Duration::nanoseconds(twoSeconds));
        HostSample host = machine.advance();
        host.timestamp = clock->now();
        prepared = SystemMetricsSample{.host = std::move(host),
                                       .processes = machine.counters,
                                       .fanTopology = FanTopologyObservation::active(2)};
    }
    void pass() {
        prepare();
        run(runtime->sample());
    }
    std::shared_ptr<const DashboardSnapshot> latest() {
        std::shared_ptr<const DashboardSnapshot> snapshot;
        asio::co_spawn(io, runtime->latestSnapshot(),
                       [&snapshot](std::exception_ptr, std::shared_ptr<const DashboardSnapshot> latest) {
                           snapshot = std::move(latest);
                       });
        io.restart();
        io.run();
        return snapshot;
    }
};

void runtimePass(benchmark::State& state) {
    RuntimeUnderTest subject;
    const std::uint64_t updatesBefore = subject.helper->updates;
    for (auto _ : state) {
        // Collection is not part of the pass measured here.
        state.PauseTiming();
        subject.prepare();
        state.ResumeTiming();
        subject.run(subject.runtime->sample());
    }
    const auto snapshot = subject.latest();
    state.counters["revision"] = static_cast<double>(snapshot->revision());
    state.counters["application_impacts"] = static_cast<double>(snapshot->processImpacts().size());
    // Every pass sends the helper its update: the control path is part of what is measured.
    state.counters["helper_updates_per_pass"] = benchmark::Counter(
        static_cast<double>(subject.helper->updates - updatesBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(runtimePass)->Unit(benchmark::kMicrosecond);

// The floor: the analytics engines of one pass over the same machine, then the same snapshot (a fresh
// generation instant, so each row is new) appended to a store of its own.
void analyticsAndAppend(benchmark::State& state) {
    // One real pass makes the snapshot every row repeats.
    const DashboardSnapshot::Fields published = [] {
        RuntimeUnderTest source;
        const auto snapshot = source.latest();
        return DashboardSnapshot::Fields{
            .revision = snapshot->revision(),
            .capability = snapshot->capability(),
            .host = snapshot->host(),
            .processImpacts = snapshot->processImpacts(),
            .episode = snapshot->episode(),
            .forecasts = snapshot->forecasts(),
            .signatureMatches = snapshot->signatureMatches(),
            .coolingPreviews = snapshot->coolingPreviews(),
            .customCoolingProfiles = snapshot->customCoolingProfiles(),
            .selectedCustomProfileID = snapshot->selectedCustomProfileID(),
            .notificationEvents = snapshot->notificationEvents(),
            .controlState = snapshot->controlState(),
            .generatedAt = snapshot->generatedAt(),
        };
    }();

    test::TemporaryFolder folder;
    TelemetryStore store(folder.path() / "telemetry.sqlite3", 86400, "bench");
    Machine machine;
    std::vector<HostSample> history;
    for (std::size_t i = 0; i < historyLength; ++i) {
        history.push_back(Machine::sample(i * twoSeconds, 60 + 20 * std::sin(static_cast<double>(i) / 40)));
    }
    ProcessImpactEngine impacts(ProcessImpactConfiguration(10, 16'000'000'000, 120));
    const ApplicationImpactAggregator aggregator;
    WorkloadSignatureEngine workloads;
    EpisodeDetector detector(30, [] { return UUID(); });
    EpisodeNotificationEngine notifications;
    HeatDebt debt(80, 600, 3600);
    const ThermalForecaster forecaster(ThermalForecaster::Configuration(35, 180, 55));
    impacts.update(machine.counters, machine.advance());

    // As many rows as the runtime's store holds when its measurement starts.
    std::uint64_t generation = published.generatedAt.rawValue();
    const auto append = [&] {
        DashboardSnapshot::Fields row = published;
        generation += twoSeconds;
        row.generatedAt = MonotonicInstant(generation);
        store.append(DashboardSnapshot(std::move(row)));
    };
    for (std::size_t i = 0; i < historyLength; ++i) {
        append();
    }
    for (auto _ : state) {
        const HostSample current = machine.advance();
        const auto processes = impacts.update(machine.counters, current);
        const auto applications = aggregator.aggregate(processes);
        const auto matches = workloads.update(applications, current.timestamp);
        const auto episode = detector.update(current);
        const auto events = notifications.update(episode, current.timestamp);
        debt.update(representativeTemperature(current), 2);
        const auto forecasts = forecaster.forecast(history, AgentRuntime::forecastHorizons);
        benchmark::DoNotOptimize(matches.data());
        benchmark::DoNotOptimize(events.data());
        benchmark::DoNotOptimize(forecasts.data());

        append();
    }
}
BENCHMARK(analyticsAndAppend)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
