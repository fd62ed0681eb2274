// The largest reply of the app-agent link: a dashboard response carrying a full snapshot (600 host and
// 600 cooling history samples, 20 application impacts), through the wire codec, next to the bare
// property-list coding of the same snapshot without envelope, budget and version checks.
#include "DashboardSnapshotSamples.hpp"

#include <AppAgentIPC/WireCodec.hpp>
#include <Platform/Coding/Coding.hpp>
#include <benchmark/benchmark.h>

namespace orvella {
namespace {

const WireEnvelope<AgentResponse>& largestReply() {
    static const WireEnvelope<AgentResponse> reply{
        ProtocolVersion::current, *UUID::parse("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9"),
        AgentResponse::dashboard(snapshot_samples::fullSnapshot(600, 20))};
    return reply;
}

const DashboardSnapshot& largestSnapshot() {
    return std::get<AgentResponse::Dashboard>(largestReply().payload.value).snapshot;
}

void encodeDashboardResponse(benchmark::State& state) {
    const WireCodec codec;
    std::size_t size = 0;
    for (auto _ : state) {
        const auto bytes = codec.encodeResponse(largestReply());
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(encodeDashboardResponse)->Unit(benchmark::kMillisecond);

void decodeDashboardResponse(benchmark::State& state) {
    const WireCodec codec;
    const auto bytes = codec.encodeResponse(largestReply());
    for (auto _ : state) {
        auto reply = codec.decodeResponse(bytes);
        benchmark::DoNotOptimize(reply);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(decodeDashboardResponse)->Unit(benchmark::kMillisecond);

void baselineEncodeSnapshotPropertyList(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        const auto bytes = encodePropertyList(largestSnapshot());
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(baselineEncodeSnapshotPropertyList)->Unit(benchmark::kMillisecond);

void baselineDecodeSnapshotPropertyList(benchmark::State& state) {
    const auto bytes = encodePropertyList(largestSnapshot());
    for (auto _ : state) {
        auto snapshot = decodePropertyList<DashboardSnapshot>(bytes);
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(baselineDecodeSnapshotPropertyList)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
