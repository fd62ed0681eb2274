// The largest reply of the app-agent link: a dashboard response carrying a full snapshot (600 host and
// 600 cooling history samples, 20 application impacts), through the wire codec, next to the property-list
// layer alone writing and reading the same document tree (the codec's baseline: what is left is the keyed
// coding of the records, the budget and the version check) and checking it for reading in place. Allocations per call are counted with a
// replaced global operator new.
#include "DashboardSnapshotSamples.hpp"

#include <AppAgentIPC/WireCodec.hpp>
#include <Platform/Coding/Coding.hpp>
#include <Platform/PropertyList/BinaryPropertyList.hpp>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> allocations{0};

} // namespace

// g++ 12 takes the replaced pair below for a mismatch once the sized delete is inlined into static
// destruction.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace orvella {
namespace {

const WireEnvelope<AgentResponse>& largestReply() {
    static const WireEnvelope<AgentResponse> reply{
        ProtocolVersion::current, *UUID::parse("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9"),
        AgentResponse::dashboard(snapshot_samples::fullSnapshot(600, 20))};
    return reply;
}

// The document tree the codec builds from the reply, and the bytes it writes.
const CodingValue& largestReplyTree() {
    static const CodingValue tree = [] {
        CodingValue document;
        encodeValue(document, largestReply());
        return document;
    }();
    return tree;
}

const std::vector<std::uint8_t>& largestReplyBytes() {
    static const std::vector<std::uint8_t> bytes = WireCodec().encodeResponse(largestReply());
    return bytes;
}

// Bytes per second and allocations per call, for a loop over `state` that started at `before`.
void report(benchmark::State& state, std::uint64_t before, std::size_t bytes) {
    const auto calls = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["allocations"] = static_cast<double>(allocations.load() - before) / calls;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void encodeDashboardResponse(benchmark::State& state) {
    const WireCodec codec;
    std::size_t size = 0;
    const std::uint64_t before = allocations.load();
    for (auto _ : state) {
        const auto bytes = codec.encodeResponse(largestReply());
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    report(state, before, size);
}
BENCHMARK(encodeDashboardResponse)->Unit(benchmark::kMillisecond);

// The property-list layer alone: the reply's tree to bytes.
void bareWriteResponseTree(benchmark::State& state) {
    const CodingValue& tree = largestReplyTree();
    std::size_t size = 0;
    const std::uint64_t before = allocations.load();
    for (auto _ : state) {
        const auto bytes = writeBinaryPropertyList(tree);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    report(state, before, size);
}
BENCHMARK(bareWriteResponseTree)->Unit(benchmark::kMillisecond);

void decodeDashboardResponse(benchmark::State& state) {
    const WireCodec codec;
    const auto& bytes = largestReplyBytes();
    const std::uint64_t before = allocations.load();
    for (auto _ : state) {
        auto reply = codec.decodeResponse(bytes);
        benchmark::DoNotOptimize(reply);
    }
    report(state, before, bytes.size());
}
BENCHMARK(decodeDashboardResponse)->Unit(benchmark::kMillisecond);

// The property-list layer alone: the reply's bytes to a tree.
void bareReadResponseTree(benchmark::State& state) {
    const auto& bytes = largestReplyBytes();
    const std::uint64_t before = allocations.load();
    for (auto _ : state) {
        auto tree = readBinaryPropertyList(bytes);
        benchmark::DoNotOptimize(tree);
    }
    report(state, before, bytes.size());
}
BENCHMARK(bareReadResponseTree)->Unit(benchmark::kMillisecond);

// The property-list layer alone: the reply's bytes checked whole for reading in place, as the codec reads
// them before decoding, without the tree.
void bareCheckResponseInPlace(benchmark::State& state) {
    const auto& bytes = largestReplyBytes();
    const std::uint64_t before = allocations.load();
    for (auto _ : state) {
        const BinaryPropertyListDocument document(bytes);
        benchmark::DoNotOptimize(&document);
    }
    report(state, before, bytes.size());
}
BENCHMARK(bareCheckResponseInPlace)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvella
