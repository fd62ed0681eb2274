// The agent's answer to the app's dashboard request, through its service (request decoded, runtime asked,
// response encoded), from a runtime that holds 20 minutes of history in memory and a store holding a day
// of rows (43,200). Beside each, the work the answer cannot avoid, in the same run: for the full history,
// the store's own sampledTelemetry(600) plus a bare encode of the same response; for four samples, the
// bare encode alone. Everything runs on the calling thread.
#include <AgentRuntime/AgentRuntime.hpp>
#include <AgentRuntime/AgentXPCService.hpp>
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
#include <ThermalLogging/API/NoOpEventLogger.hpp>
#include <WorkloadSignatures/EphemeralWorkloadSignatureStore.hpp>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

// The bytes live through operator new and their high-water mark, so that a benchmark can report the most
// one answer holds at once and what it leaves behind.
namespace {
// Sum of malloc_usable_size over the blocks this operator new has handed out and operator delete
// has not yet freed. The usable size can exceed the requested size, so this count can be a little
// above the bytes actually asked for.
std::atomic<std::int64_t> liveHeapBytes{0};
// High-water mark of liveHeapBytes. answerMemory resets it to the live count before each measured
// answer, so peak minus that starting count gives the most the answer held at once.
std::atomic<std::int64_t> peakHeapBytes{0};
} // namespace

void* operator new(std::size_t size) {
    // A zero-byte request becomes one byte, so that malloc still returns a distinct non-null block
    // as operator new must.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    // fetch_add returns the total before the add, so the block's size is added again to get the
    // live total with this block. Example: 1000 live plus a block of usable size 24 gives 1024.
    // The usable size is counted, not the requested one, because delete knows only the pointer and
    // must subtract the same amount.
    const auto live = liveHeapBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block)),
                                              std::memory_order_relaxed) +
                      static_cast<std::int64_t>(malloc_usable_size(block));
    // Raises the peak only while this live total exceeds it. A failed compare_exchange_weak
    // reloads peak, so the loop ends when this value is stored or another thread has stored a
    // higher one; spurious failures simply retry.
    for (auto peak = peakHeapBytes.load(std::memory_order_relaxed);
         live > peak && !peakHeapBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed);) {
    }
    return block;
}
void operator delete(void* block) noexcept {
    // Deleting null does nothing, as the language requires; otherwise the block's usable size is
    // subtracted, which is exactly what operator new added for it.
    if (block != nullptr) {
        liveHeapBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)),
                                std::memory_order_relaxed);
        std::free(block);
    }
}
void operator delete(void* block, std::size_t) noexcept {
    // The size is ignored because the counters track usable size, which only the pointer can give.
    operator delete(block);
}

namespace orvella {
namespace {

// Samples taken in the constructor, 2 s apart: 600 × 2 s is the 20 minutes the runtime keeps in
// memory.
constexpr std::size_t inMemoryPasses = 600;
// 43,200 rows × 2 s = 86,400 s, one day. The constructor appends the 42,600 rows that come before
// the passes.
constexpr std::size_t storedRows = 43'200;
constexpr std::size_t processCount = 200;
constexpr std::size_t sensorCount = 24;
// Nanoseconds per pass, used both to advance the manual clock and to set each sample's timestamp.
constexpr std::uint64_t twoSeconds = 2'000'000'000;

// The certified machine: 24 sensors around 80 °C, two fans, 200 busy processes.
SystemMetricsSample machineSample(std::uint64_t pass, Date wallTime) {
    // The timestamp is pass × 2 s, so it equals the manual clock once it has advanced pass times.
    // Example: after pass 3 both are 6e9 ns.
    HostSample host{
        .timestamp = MonotonicInstant(pass * twoSeconds),
        .wallTime = wallTime,
        .cpuUsage = Measurement<double>::good(0.6, MeasurementSource::hostStatistics),
        .memoryUsedBytes = Measurement<std::uint64_t>::good(8'000'000'000, MeasurementSource::hostStatistics),
        .memoryTotalBytes = 16'000'000'000,
        .loadAverage1Minute = Measurement<double>::good(3.5, MeasurementSource::hostStatistics),
        .thermalState = ProductThermalState::fair,
        .temperatures = {},
        .fans = {},
    };
    // Swings ±6 °C around 80 with a period of 2π·40 ≈ 251 passes. Pass 0 gives 80; pass 63 gives
    // about 86.
    const double hottest = 80 + 6 * std::sin(static_cast<double>(pass) / 40);
    // Sensor s reads hottest − s, so sensor 0 is the hottest and sensor 23 reads 23 °C below it.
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
    std::vector<ProcessCounters> processes;
    // Pids 100 to 299, whose names repeat every 40 processes. The counters grow linearly with
    // pass, so every pass sees a nonzero delta; process i gains (i+1) × 10 ms of user time per
    // pass.
    for (std::size_t i = 0; i < processCount; ++i) {
        processes.push_back(ProcessCounters{
            .identity = ProcessIdentity{ProcessIdentity::Fields{
                .pid = static_cast<std::int32_t>(100 + i),
                .startTimeSeconds = 1'700'000'000 + i,
                .startTimeMicroseconds = 0,
                .executableName = "worker" + std::to_string(i % 40),
                .bundleIdentifier = std::nullopt,
            }},
            .parentPID = 1,
            .userTimeNanoseconds = pass * (i + 1) * 10'000'000,
            .systemTimeNanoseconds = pass * 1'000'000,
            .wakeups = pass * i,
            .bytesRead = pass * 4096 * i,
            .bytesWritten = pass * 1024 * i,
            .residentBytes = 50'000'000 + 10'000 * i,
            .instructions = std::nullopt,
            .cycles = std::nullopt,
        });
    }
    return SystemMetricsSample{.host = std::move(host),
                               .processes = std::move(processes),
                               .fanTopology = FanTopologyObservation::active(2)};
}

// The agent after 20 minutes of a day-long run: 600 passes in memory, a day of rows in its store.
struct Agent {
    // Declared before store, whose initializer uses folder.path(); members are built in
    // declaration order.
    test::TemporaryFolder folder;
    asio::io_context io;
    std::shared_ptr<ManualMonotonicClock> clock = std::make_shared<ManualMonotonicClock>(0);
    std::shared_ptr<TelemetryStore> store =
        std::make_shared<TelemetryStore>(folder.path() / "telemetry.sqlite3", 86400, "bench");
    std::shared_ptr<AgentRuntime> runtime;
    std::shared_ptr<AgentXPCService> service;
    // Read by the metrics lambda when the runtime collects. The constructor raises it before each
    // sample.
    std::uint64_t pass = 0;
    // Wall time at construction. Sampled passes are dated start + 2·pass seconds, and the appended
    // rows are dated before it.
    const Date start = Date::from(SystemWallClock().now());

    Agent() {
        auto preferences =
            std::make_shared<UserDefaultsCoolingPreferenceStore>(std::make_shared<InMemoryUserDefaults>());
        preferences->saveProfile(CoolingProfile::balanced);
        auto loop = AgentControlLoop::make(
            io.get_executor(), std::make_shared<testing::AnsweringHelper>(), clock,
            std::make_shared<UUIDControlRequestIDGenerator>(),
            {ClientInstanceID{UUID::random()}, LeaseDuration::validatingNanoseconds(50'400'000'000)});
        auto lifecycle = AgentControlLifecycleCoordinator::make(
            io.get_executor(), loop,
            std::make_shared<FixedHelperProvisioningStatusProvider>(HelperProvisioningStatus::authenticated));
        // Captures this, so every collection reads the current pass and start. The index argument
        // is ignored.
        auto metrics = std::make_shared<testing::ScriptedSystemMetrics>([this](std::size_t) {
            return machineSample(
                pass, Date(start.timeIntervalSinceReferenceDate() + 2.0 * static_cast<double>(pass)));
        });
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
        service = AgentXPCService::make(io.get_executor(), runtime, WireCodec{},
                                        std::make_shared<NoOpEventLogger>());
        // Started before the first sample(). run() drives io until the coroutine ends.
        run(runtime->powerEventMonitoringStarted());
        for (std::size_t i = 0; i < inMemoryPasses; ++i) {
            // Pass, clock and sample stay in step, so each sample's timestamp equals clock->now().
            ++pass;
            clock->advance(Duration::nanoseconds(twoSeconds));
            run(runtime->sample());
        }
        // The rest of the day before them, 2 s apart, as the store kept it.
        const auto published = latestSnapshot();
        for (std::size_t i = 0; i < storedRows - inMemoryPasses; ++i) {
            // For i = 0 this is 2 × 42,600 = 85,200 s before start; for the last i, 42,599, it is
            // 2 s. The rows therefore run oldest first, 2 s apart, up to the passes.
            const double secondsBefore = 2.0 * static_cast<double>(storedRows - inMemoryPasses - i);
            // generatedAt of i + 1 ns gives each row its own increasing instant. Only the listed
            // fields are filled in.
            DashboardSnapshot::Fields row{
                .revision = 0,
                .capability = published->capability(),
                .host = published->host(),
                .processImpacts = published->processImpacts(),
                .forecasts = published->forecasts(),
                .coolingPreviews = published->coolingPreviews(),
                .controlState = published->controlState(),
                .generatedAt = MonotonicInstant(i + 1),
            };
            row.host.timestamp = row.generatedAt;
            row.host.wallTime = Date(start.timeIntervalSinceReferenceDate() - secondsBefore);
            store->append(DashboardSnapshot(std::move(row)));
        }
    }

    void run(asio::awaitable<void> operation) {
        bool ended = false;
        // An exception from the operation is rethrown from the completion handler, so it leaves
        // io.run() below.
        asio::co_spawn(io, std::move(operation), [&ended](std::exception_ptr error) {
            if (error) {
                std::rethrow_exception(error);
            }
            ended = true;
        });
        // A previous run() left io stopped; run() returns as soon as no work remains.
        io.restart();
        io.run();
        // io ran out of work while the operation was still suspended, so it can never finish.
        if (!ended) {
            throw std::runtime_error("the runtime's operation did not end");
        }
    }
    std::shared_ptr<const DashboardSnapshot> latestSnapshot() {
        std::shared_ptr<const DashboardSnapshot> snapshot;
        // The exception argument is not examined; whatever value the handler receives is returned.
        asio::co_spawn(io, runtime->latestSnapshot(),
                       [&snapshot](std::exception_ptr, std::shared_ptr<const DashboardSnapshot> latest) {
                           snapshot = std::move(latest);
                       });
        io.restart();
        io.run();
        return snapshot;
    }

    // One request through the service, as a connection hands it over; the reply's bytes.
    IpcBytes perform(const IpcBytes& request) {
        std::optional<IpcBytes> answer;
        // The error argument is ignored; the absence of data alone counts as failure below.
        service->perform(request, [&answer](std::optional<IpcBytes> data, std::optional<IpcError>) {
            answer = std::move(data);
        });
        io.restart();
        io.run();
        if (!answer) {
            throw std::runtime_error("the service answered with an error");
        }
        return std::move(*answer);
    }
};

Agent& agent() {
    // Built once, on first use, and shared by every benchmark and argument. The costly setup runs
    // only once, and all requests go to the same runtime and store.
    static Agent shared;
    return shared;
}

IpcBytes dashboardRequest(std::int64_t limit) {
    // Each call gets a fresh random requestID. serviceDashboard reuses one request for all of its
    // iterations.
    return WireCodec{}.encodeRequest({.version = ProtocolVersion::current,
                                      .requestID = UUID::random(),
                                      .payload = AgentRequest::dashboard(limit)});
}

void serviceDashboard(benchmark::State& state) {
    Agent& subject = agent();
    // range(0) is the dashboard limit: 600 for the full history, 4 for four samples.
    const IpcBytes request = dashboardRequest(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = subject.perform(request).size();
    }
    // This extra answer, outside the timed loop, is decoded only to report how many history
    // samples came back.
    const auto response = WireCodec{}.decodeResponse(subject.perform(request));
    const auto& snapshot = std::get<AgentResponse::Dashboard>(response.payload.value).snapshot;
    state.counters["history_samples"] = static_cast<double>(snapshot.history().size());
    state.counters["response_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(serviceDashboard)->Arg(600)->Arg(4)->Unit(benchmark::kMillisecond);

// The floor of the same answer: for the full history the store's read of its 600 rows, and for both the
// encoding of the very response the service sent.
void readAndEncode(benchmark::State& state) {
    Agent& subject = agent();
    // Only the full-history case reads the store; the 4 case times only the encode.
    const bool readsStore = state.range(0) >= 600;
    // Decoded once before the loop, so each iteration times encodeResponse of the very reply the
    // service sent.
    const WireEnvelope<AgentResponse> response =
        WireCodec{}.decodeResponse(subject.perform(dashboardRequest(state.range(0))));
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (readsStore) {
            const auto rows = subject.store->sampledTelemetry(600);
            benchmark::DoNotOptimize(rows.data());
        }
        bytes = WireCodec{}.encodeResponse(response).size();
    }
    state.counters["response_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(readAndEncode)->Arg(600)->Arg(4)->Unit(benchmark::kMillisecond);

// The heap one full-history answer takes beyond what was live before it (operator new's bytes; SQLite's
// own allocator apart): the most held at once, what the result holds, and what stays once it is gone. For
// the whole answer through the service (0), the store's read of its rows alone (1), and the encoding of
// the same reply alone (2).
void answerMemory(benchmark::State& state) {
    Agent& subject = agent();
    const IpcBytes request = dashboardRequest(600);
    const WireEnvelope<AgentResponse> response = WireCodec{}.decodeResponse(subject.perform(request));
    std::int64_t peak = 0;
    std::int64_t held = 0;
    std::int64_t kept = 0;
    std::int64_t sqlitePeak = 0;
    for (auto _ : state) {
        // peakHeapBytes is reset to the current live count, so peak − before measures only this
        // answer.
        const std::int64_t before = liveHeapBytes.load();
        peakHeapBytes.store(before);
        // sqlite3_memory_highwater(1) resets SQLite's high-water mark to its current usage; the
        // read below passes 0 so it does not reset it again.
        const std::int64_t sqliteBefore = sqlite3_memory_used();
        sqlite3_memory_highwater(1);
        {
            std::size_t size = 0;
            switch (state.range(0)) {
            case 0:
                // held is not set here, so result_MB stays 0 for argument 0.
                size = subject.perform(request).size();
                break;
            case 1: {
                const auto rows = subject.store->sampledTelemetry(600);
                // Read while rows is still alive, giving what the result itself holds.
                held = liveHeapBytes.load() - before;
                size = rows.size();
                break;
            }
            default: {
                const auto bytes = WireCodec{}.encodeResponse(response);
                held = liveHeapBytes.load() - before;
                size = bytes.size();
                break;
            }
            }
            benchmark::DoNotOptimize(size);
        }
        // Read after the scope has closed; the peak still includes everything freed inside it.
        peak = peakHeapBytes.load() - before;
        kept = liveHeapBytes.load() - before;
        sqlitePeak = sqlite3_memory_highwater(0) - sqliteBefore;
    }
    state.counters["heap_peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["result_MB"] = static_cast<double>(held) / 1e6;
    state.counters["heap_kept_MB"] = static_cast<double>(kept) / 1e6;
    state.counters["sqlite_peak_MB"] = static_cast<double>(sqlitePeak) / 1e6;
}
// Each counter keeps the values of the last of the 3 iterations.
BENCHMARK(answerMemory)->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
