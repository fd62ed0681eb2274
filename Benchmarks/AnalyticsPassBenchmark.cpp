// One whole analytics pass of the agent (process impacts, application grouping, workload recognition,
// episode and notifications, heat debt, RC forecast) over 1024 processes and a 600-sample history, next to
// the bare differencing of the same counters. Allocations per pass are counted with a replaced global
// operator new: they must not grow with the number of processes.
#include <ThermalCore/ApplicationImpactAggregator.hpp>
#include <ThermalCore/EpisodeDetector.hpp>
#include <ThermalCore/EpisodeNotificationEngine.hpp>
#include <ThermalCore/HeatDebt.hpp>
#include <ThermalCore/ProcessImpactEngine.hpp>
#include <ThermalCore/RepresentativeTemperature.hpp>
#include <ThermalCore/ThermalForecaster.hpp>
#include <WorkloadSignatures/WorkloadSignatureEngine.hpp>
#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

// Counts every pass through the replaced operator new; relaxed ordering is enough because only the
// difference between two loads taken around a benchmark loop is read.
std::atomic<std::uint64_t> allocations{0};

} // namespace

// g++ 12 takes the replaced pair below for a mismatch once the sized delete is inlined into static
// destruction.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request is turned into one byte because malloc may return null for zero, and
    // operator new must still return a distinct non-null pointer.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    // Reporting failure by throwing is what the throwing form of operator new requires; returning
    // null here would break callers that never check.
    throw std::bad_alloc();
}
// Memory comes from malloc in the operator new above, so it is released with free.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
// The size passed to a sized delete is not needed by free and is ignored.
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using namespace orvella;

// 600 samples at 2 s apart make 20 minutes of host history for the forecaster.
constexpr std::size_t historyLength = 600;
// Each sample carries 24 temperature readings, the first being the hottest and each next one 1 °C
// cooler.
constexpr std::size_t sensorCount = 24;
constexpr std::uint64_t twoSeconds = 2'000'000'000;

// A synthetic host: fixed process counters that grow by a fixed step each pass, a fixed history,
// and one current sample whose clock moves.
struct Machine {
    std::size_t processCount;
    std::vector<ProcessCounters> counters;
    // Per-pass growth of each process's CPU time, wakeups and bytes.
    std::vector<std::array<std::uint64_t, 3>> growth;
    std::vector<HostSample> history;
    HostSample current;

    explicit Machine(std::size_t processes) : processCount(processes), current(makeSample(0, 60)) {
        static const char* const names[] = {"clang",        "swift-frontend", "docker",     "ffmpeg",
                                            "WindowServer", "kernel_task",    "mds_stores", "Safari",
                                            "node",         "python3"};
        for (std::size_t i = 0; i < processCount; ++i) {
            const auto pid = static_cast<std::int32_t>(100 + i);
            // The first 40 processes cycle through ten real-looking names; later ones become
            // daemon<i % 300>, so names repeat (i = 40 and i = 340 are both daemon40) while their
            // pids and start times differ.
            std::string name = i < 40 ? names[i % 10] : "daemon" + std::to_string(i % 300);
            std::optional<std::string> bundle;
            // Every seventh process gets one of 60 bundle identifiers, so several processes share
            // a bundle (i = 0 and i = 420 both get app0).
            if (i % 7 == 0) {
                bundle = "com.example.app" + std::to_string(i % 60);
            }
            counters.push_back(ProcessCounters{
                .identity = ProcessIdentity{ProcessIdentity::Fields{
                    .pid = pid,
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
            // Steps per pass for user time, wakeups and bytes read; for i = 3 that is 23,757 ns,
            // 93 wakeups and 314,187 bytes, and i = 100 gives 3,100 % 2,000 = 1,100 wakeups.
            growth.push_back({(i * 7919) % 2'000'000'000, (i * 31) % 2000, (i * 104'729) % 80'000'000});
        }
        for (std::size_t i = 0; i < historyLength; ++i) {
            // History temperatures swing between 40 and 80 °C over about 251 samples.
            history.push_back(makeSample(i * twoSeconds, 60 + 20 * std::sin(static_cast<double>(i) / 40)));
        }
    }

    static HostSample makeSample(std::uint64_t nanoseconds, double hottest) {
        HostSample sample{
            .timestamp = MonotonicInstant(nanoseconds),
            .wallTime = Date(),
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
            sample.temperatures.push_back(TemperatureReading{
                .id = "Tp" + std::to_string(s),
                .label = "Sensor " + std::to_string(s),
                .celsius =
                    Measurement<double>::good(hottest - static_cast<double>(s), MeasurementSource::appleSMC),
            });
        }
        return sample;
    }

    // Every counter grows by one interval; the clock moves 2 s.
    void advance(std::uint64_t pass) {
        // Only user time, wakeups and bytes read move; system time and bytes written stay at their
        // initial values.
        for (std::size_t i = 0; i < processCount; ++i) {
            counters[i].userTimeNanoseconds += growth[i][0];
            counters[i].wakeups += growth[i][1];
            counters[i].bytesRead += growth[i][2];
        }
        // Pass 0 lands at 1,200 s, 2 s after the last history sample at 1,198 s, so the current
        // sample continues the history; its temperatures stay fixed at 60 °C.
        current.timestamp = MonotonicInstant(historyLength * twoSeconds + pass * twoSeconds);
    }
};

void wholePass(benchmark::State& state) {
    Machine machine(static_cast<std::size_t>(state.range(0)));
    ProcessImpactEngine impacts(ProcessImpactConfiguration(10, 16'000'000'000, 120));
    const ApplicationImpactAggregator aggregator;
    WorkloadSignatureEngine workloads;
    EpisodeDetector detector(30, [] { return UUID(); });
    EpisodeNotificationEngine notifications;
    HeatDebt debt(80, 600, 3600);
    const ThermalForecaster forecaster(ThermalForecaster::Configuration(35, 180, 55));
    const std::array<std::int64_t, 3> horizons{30, 60, 90};

    // One untimed pass first, so the impact engine has previous counters to difference against,
    // and whatever that first pass allocates is left out of the count.
    std::uint64_t pass = 0;
    machine.advance(pass++);
    impacts.update(machine.counters, machine.current);
    const std::uint64_t before = allocations.load();
    // Each stage feeds the next: process impacts to applications, applications to workload
    // matches, the detected episode to notifications.
    for (auto _ : state) {
        machine.advance(pass++);
        const auto processes = impacts.update(machine.counters, machine.current);
        const auto applications = aggregator.aggregate(processes);
        const auto matches = workloads.update(applications, machine.current.timestamp);
        const auto episode = detector.update(machine.current);
        const auto events = notifications.update(episode, machine.current.timestamp);
        // The 2 passed with the representative temperature is the pass interval in seconds.
        debt.update(representativeTemperature(machine.current), 2);
        // The forecast reads the fixed 600-sample history, not the current sample, so its cost
        // does not depend on the process count.
        const auto forecasts = forecaster.forecast(machine.history, horizons);
        benchmark::DoNotOptimize(matches.data());
        benchmark::DoNotOptimize(events.data());
        benchmark::DoNotOptimize(forecasts.data());
    }
    // kAvgIterations divides the total allocations by the iteration count, giving allocations per
    // pass.
    state.counters["allocations_per_pass"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
// 1024 is the collector's cap; the others show what grows with the process count and what does not.
BENCHMARK(wholePass)->Arg(1024)->Arg(256)->Arg(4096);

// The floor of the same work: each process's counters differenced against the previous pass in a flat
// array and turned into a CPU share, and the hottest reading of the newest sample.
void bareCounterDeltas(benchmark::State& state) {
    Machine machine(static_cast<std::size_t>(state.range(0)));
    const std::size_t processCount = machine.processCount;
    // Zero-initialised, so the first iteration's deltas are the whole counters rather than one
    // interval's growth.
    std::vector<std::array<std::uint64_t, 3>> previous(processCount);
    std::uint64_t pass = 0;
    for (auto _ : state) {
        machine.advance(pass++);
        double busiest = 0;
        for (std::size_t i = 0; i < processCount; ++i) {
            const ProcessCounters& now = machine.counters[i];
            const std::uint64_t cpu = now.userTimeNanoseconds + now.systemTimeNanoseconds;
            // Nanoseconds to seconds, over the 2 s interval, divided by 10; a delta of 2e9 ns
            // gives 2 / 2 / 10 = 0.1.
            const double share = static_cast<double>(cpu - previous[i][0]) / 1e9 / 2 / 10;
            // Wakeups per second, log-compressed: 93 wakeups in 2 s give log(1 + 46.5), about
            // 3.86.
            const double wakeups = std::log(1 + static_cast<double>(now.wakeups - previous[i][1]) / 2);
            busiest = std::max(busiest, share + wakeups);
            // The stored CPU value includes system time, matching the sum differenced above.
            previous[i] = {cpu, now.wakeups, now.bytesRead};
        }
        // Starts far below any reading, so the first sensor always replaces it.
        double hottest = -1e9;
        for (const auto& reading : machine.current.temperatures) {
            // Every reading comes from makeSample as a good measurement, so value() always holds a
            // number here.
            hottest = std::max(hottest, *reading.celsius.value());
        }
        benchmark::DoNotOptimize(busiest);
        benchmark::DoNotOptimize(hottest);
    }
}
BENCHMARK(bareCounterDeltas)->Arg(1024)->Arg(256)->Arg(4096);

} // namespace
