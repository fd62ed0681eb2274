// Keyed coding of a large nested document: 600 records of 20 fields, as a snapshot with its history,
// encoded and decoded through JSON and binary property lists.
#include "../Tests/PlatformCodingTests/SampleRecords.hpp"

#include <benchmark/benchmark.h>

namespace orvella::bench {

// Twenty fields mixing integer widths, doubles, optionals, a vector, strings, enums, a bool and a
// UUID, so one record exercises many of the coder's value paths. The defaulted equality lets
// DecodePropertyList check a full round trip.
struct HistoryRecord {
    MonotonicInstant timestamp{0};
    Date wallTime;
    std::uint64_t revision = 0;
    std::int64_t processIdentifier = 0;
    std::uint32_t fanCount = 0;
    std::uint16_t coolNowSeconds = 0;
    double cpuCelsius = 0;
    double gpuCelsius = 0;
    double cpuLoad = 0;
    double memoryPressure = 0;
    // Optional members are written with encodeIfPresent and read with decodeIfPresent;
    // makeSnapshot fills demand and blocker only for some records.
    std::optional<double> demand;
    std::optional<double> forecastCelsius;
    std::vector<double> fanSpeeds;
    std::string ownership;
    std::string profileName;
    std::optional<std::string> blocker;
    sample::Profile profile = sample::Profile::quiet;
    sample::Intent intent = sample::StopBoost{};
    bool controlActive = false;
    UUID episode;

    friend bool operator==(const HistoryRecord&, const HistoryRecord&) = default;
};

// Writes the record as one keyed object; every key here must match the key that decodeValue reads,
// or decoding of that field fails.
void encodeValue(CodingValue& out, const HistoryRecord& value) {
    KeyedEncoder object(out);
    object.encode("timestamp", value.timestamp);
    object.encode("wallTime", value.wallTime);
    object.encode("revision", value.revision);
    object.encode("processIdentifier", value.processIdentifier);
    object.encode("fanCount", value.fanCount);
    object.encode("coolNowSeconds", value.coolNowSeconds);
    object.encode("cpuCelsius", value.cpuCelsius);
    object.encode("gpuCelsius", value.gpuCelsius);
    object.encode("cpuLoad", value.cpuLoad);
    object.encode("memoryPressure", value.memoryPressure);
    object.encodeIfPresent("demand", value.demand);
    object.encodeIfPresent("forecastCelsius", value.forecastCelsius);
    object.encode("fanSpeeds", value.fanSpeeds);
    object.encode("ownership", value.ownership);
    object.encode("profileName", value.profileName);
    object.encodeIfPresent("blocker", value.blocker);
    object.encode("profile", value.profile);
    object.encode("intent", value.intent);
    object.encode("controlActive", value.controlActive);
    object.encode("episode", value.episode);
}

// The As<HistoryRecord> tag picks this overload by the type wanted, since overloads cannot differ
// by return type alone.
HistoryRecord decodeValue(const Decoder& in, As<HistoryRecord>) {
    KeyedDecoder object(in);
    HistoryRecord value;
    value.timestamp = object.decode<MonotonicInstant>("timestamp");
    value.wallTime = object.decode<Date>("wallTime");
    value.revision = object.decode<std::uint64_t>("revision");
    value.processIdentifier = object.decode<std::int64_t>("processIdentifier");
    value.fanCount = object.decode<std::uint32_t>("fanCount");
    value.coolNowSeconds = object.decode<std::uint16_t>("coolNowSeconds");
    value.cpuCelsius = object.decode<double>("cpuCelsius");
    value.gpuCelsius = object.decode<double>("gpuCelsius");
    value.cpuLoad = object.decode<double>("cpuLoad");
    value.memoryPressure = object.decode<double>("memoryPressure");
    value.demand = object.decodeIfPresent<double>("demand");
    value.forecastCelsius = object.decodeIfPresent<double>("forecastCelsius");
    value.fanSpeeds = object.decode<std::vector<double>>("fanSpeeds");
    value.ownership = object.decode<std::string>("ownership");
    value.profileName = object.decode<std::string>("profileName");
    value.blocker = object.decodeIfPresent<std::string>("blocker");
    value.profile = object.decode<sample::Profile>("profile");
    value.intent = object.decode<sample::Intent>("intent");
    value.controlActive = object.decode<bool>("controlActive");
    value.episode = object.decode<UUID>("episode");
    return value;
}

struct Snapshot {
    UUID id;
    std::vector<HistoryRecord> history;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// A snapshot encodes as an object holding its id and the history array, whose elements go through
// the HistoryRecord overloads above.
void encodeValue(CodingValue& out, const Snapshot& value) {
    KeyedEncoder object(out);
    object.encode("id", value.id);
    object.encode("history", value.history);
}

Snapshot decodeValue(const Decoder& in, As<Snapshot>) {
    KeyedDecoder object(in);
    // A braced initializer list evaluates its elements left to right, so id is decoded before
    // history.
    return Snapshot{object.decode<UUID>("id"), object.decode<std::vector<HistoryRecord>>("history")};
}

// Builds 600 records. The timestamp for i = 0 is 2'000'000'000'000 and each next one adds
// 2'000'000'000; wall time steps by 2.0. The modulo terms vary the doubles, for example cpuCelsius
// cycles through 37 values from 45.0 upward by 0.731.
Snapshot makeSnapshot() {
    Snapshot snapshot{UUID::random(), {}};
    // One episode UUID shared by all 600 records.
    const UUID episode = UUID::random();
    for (int i = 0; i < 600; ++i) {
        HistoryRecord record;
        record.timestamp = MonotonicInstant(1'000'000'000ULL * 2 * static_cast<std::uint64_t>(i + 1000));
        record.wallTime = Date(818791200.0 + 2.0 * i + 0.123);
        record.revision = static_cast<std::uint64_t>(i);
        record.processIdentifier = 4000 + i;
        record.fanCount = 2;
        record.coolNowSeconds = 300;
        record.cpuCelsius = 45.0 + (i % 37) * 0.731;
        record.gpuCelsius = 41.0 + (i % 23) * 0.517;
        record.cpuLoad = (i % 100) / 100.0;
        record.memoryPressure = 0.42 + (i % 7) * 0.01;
        // Only even indices get a demand, so 300 of the 600 records carry it.
        if (i % 2 == 0) {
            record.demand = (i % 11) / 11.0;
        }
        record.forecastCelsius = 50.0 + (i % 13) * 0.3;
        record.fanSpeeds = {1200.0 + i, 1250.5 + i};
        record.ownership = i % 3 == 0 ? "system" : "orvella";
        record.profileName = "balanced";
        // Every fifth record (i = 0, 5, 10, …) gets a blocker: 120 of the 600.
        if (i % 5 == 0) {
            record.blocker = "helperUnavailable";
        }
        record.profile = sample::Profile::balanced;
        record.intent = sample::BeginBoost{sample::BoostDuration::fiveMinutes};
        record.controlActive = i % 2 == 1;
        record.episode = episode;
        snapshot.history.push_back(std::move(record));
    }
    return snapshot;
}

// Built on the first call and then shared by every benchmark.
const Snapshot& snapshot() {
    static const Snapshot value = makeSnapshot();
    return value;
}

void EncodeJSON(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        // The size from the last iteration is reported as the bytes counter.
        const std::string text = encodeJSON(snapshot());
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void DecodeJSON(benchmark::State& state) {
    // Encoded once outside the loop, so only decoding is timed.
    const std::string text = encodeJSON(snapshot());
    for (auto _ : state) {
        Snapshot decoded = decodeJSON<Snapshot>(text);
        benchmark::DoNotOptimize(decoded.history.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

void EncodePropertyList(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        const auto bytes = encodePropertyList(snapshot());
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void DecodePropertyList(benchmark::State& state) {
    const auto bytes = encodePropertyList(snapshot());
    // Checks the round trip outside the timing: the decoded snapshot must equal the original under
    // the defaulted equality, field by field across all 600 records; otherwise the benchmark is
    // skipped.
    if (decodePropertyList<Snapshot>(bytes) != snapshot()) {
        state.SkipWithError("property list round trip differs");
        return;
    }
    for (auto _ : state) {
        Snapshot decoded = decodePropertyList<Snapshot>(bytes);
        benchmark::DoNotOptimize(decoded.history.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// All four report in milliseconds; encode and decode of each format sit next to each other in the
// output.
BENCHMARK(EncodeJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(EncodePropertyList)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePropertyList)->Unit(benchmark::kMillisecond);

} // namespace orvella::bench
