// Coding of the largest dashboard snapshot the agent sends (600 samples of each history, 32 process
// impacts): JSON as the telemetry store keeps it, binary property lists as the app receives it.
#include "DashboardSnapshotSamples.hpp"

#include <Platform/Coding/Coding.hpp>
#include <benchmark/benchmark.h>

namespace orvella {
namespace {

// Built on first call and shared by all four benchmarks. Every iteration then codes the same
// 600-sample, 32-impact snapshot.
const DashboardSnapshot& largestSnapshot() {
    static const DashboardSnapshot snapshot = snapshot_samples::fullSnapshot(600, 32);
    return snapshot;
}

void encodeSnapshotJSON(benchmark::State& state) {
    // Only the last iteration's size is kept. Every iteration encodes the same snapshot, so any
    // iteration's size would do.
    std::size_t size = 0;
    for (auto _ : state) {
        const auto text = encodeJSON(largestSnapshot());
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
    // Iterations times size lets the library report throughput in bytes per second alongside the
    // time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(encodeSnapshotJSON)->Unit(benchmark::kMillisecond);

void decodeSnapshotJSON(benchmark::State& state) {
    // The text is encoded once outside the loop, so only decoding is timed.
    const auto text = encodeJSON(largestSnapshot());
    for (auto _ : state) {
        auto snapshot = decodeJSON<DashboardSnapshot>(text);
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(decodeSnapshotJSON)->Unit(benchmark::kMillisecond);

void encodeSnapshotPropertyList(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        const auto bytes = encodePropertyList(largestSnapshot());
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
    // Same throughput as the JSON case, but counted in property-list bytes, so the two formats'
    // rates rest on different sizes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(encodeSnapshotPropertyList)->Unit(benchmark::kMillisecond);

void decodeSnapshotPropertyList(benchmark::State& state) {
    // Encoded once before timing, so each iteration decodes identical bytes.
    const auto bytes = encodePropertyList(largestSnapshot());
    for (auto _ : state) {
        auto snapshot = decodePropertyList<DashboardSnapshot>(bytes);
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(decodeSnapshotPropertyList)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
