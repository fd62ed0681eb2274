// Cost of cleaning one event before it is written: its name, and 16 metadata entries of 256 characters.
#include <ThermalLogging/Support/LogSanitizer.hpp>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace {

using orvella::EventMetadata;

std::string repeatedTo(const std::string& pattern, std::size_t pieces) {
    std::string out;
    for (std::size_t i = 0; i < pieces; ++i) {
        out += pattern;
    }
    return out;
}

EventMetadata sixteenEntries(const char* keyPrefix, const std::string& value) {
    EventMetadata metadata;
    for (int i = 0; i < 16; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, "%s%02d", keyPrefix, i);
        metadata[key] = value;
    }
    return metadata;
}

void metadataASCII(benchmark::State& state) {
    const EventMetadata input = sixteenEntries("error_detail_", repeatedTo("abcdefgh", 32)); // 256 characters
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvella::LogSanitizer::metadata(input));
    }
}
BENCHMARK(metadataASCII);

void metadataNonASCII(benchmark::State& state) {
    // Composed and decomposed accents, a CJK ideograph and an emoji: 4 characters, 5 scalars, so 256
    // characters hold 320 scalars and the character cut needs the break iterator.
    const std::string pattern = "\xC3\xBC"
                                "e\xCC\x81"
                                "\xE6\xBC\xA2"
                                "\xF0\x9F\x99\x82";
    const EventMetadata input = sixteenEntries("d\xC3\xA9tail_", repeatedTo(pattern, 64));
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvella::LogSanitizer::metadata(input));
    }
}
BENCHMARK(metadataNonASCII);

void eventASCII(benchmark::State& state) {
    const std::string name = "agent.monitoring_start";
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvella::LogSanitizer::event(name));
    }
}
BENCHMARK(eventASCII);

void eventASCIILong(benchmark::State& state) {
    const std::string name = "  " + repeatedTo("agent.component_", 6) + "!  "; // cut at 64 characters
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvella::LogSanitizer::event(name));
    }
}
BENCHMARK(eventASCIILong);

void eventNonASCII(benchmark::State& state) {
    const std::string name = repeatedTo("agent.\xC3\xBC"
                                        "berwachung_e\xCC\x81",
                                        6); // more than 64 characters
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvella::LogSanitizer::event(name));
    }
}
BENCHMARK(eventNonASCII);

} // namespace
