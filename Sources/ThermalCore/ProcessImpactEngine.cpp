// Per-process differencing and scoring; only the leading processes become impact records.
#include <RuntimePrimitives/Clamping.hpp>
#include <ThermalCore/BoundedInteger.hpp>
#include <ThermalCore/ImpactRank.hpp>
#include <ThermalCore/ProcessImpactEngine.hpp>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace orvella {
namespace {

// Every pass after the first has its elapsed time held within these bounds. A two-hour gap counts
// as 60 s, and a repeated timestamp as 0.05 s.
constexpr double minimumElapsedSeconds = 0.05;
constexpr double maximumElapsedSeconds = 60;
// A rate equal to its saturation scores exactly 1 on the logarithmic scale.
constexpr double wakeupScoreSaturation = 500;     // wakeups per second
constexpr double ioScoreSaturation = 100'000'000; // bytes per second
// Rates at or below these are left out of the evidence text but still scored.
constexpr double wakeupEvidenceThreshold = 10;    // wakeups per second
constexpr double ioEvidenceThreshold = 1'000'000; // bytes per second
// A process needs a sustained score above this, under serious or critical state, to add to its
// recurrence average.
constexpr double recurrenceSustainedThreshold = 0.12;

// Unsigned addition wraps around, so a sum smaller than a operand means overflow and is pinned at
// the largest value.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t sum = a + b;
    return sum < a ? std::numeric_limits<std::uint64_t>::max() : sum;
}

// A counter that went backwards (a reset, or a reused identity) counts as no activity.
std::uint64_t forwardDelta(std::uint64_t newer, std::uint64_t older) {
    return newer >= older ? newer - older : 0;
}

// Within 0...1; NaN and infinities give 0.
// ln(1 + saturation), computed once.
const double logWakeupSaturation = std::log(1 + wakeupScoreSaturation);
const double logIOSaturation = std::log(1 + ioScoreSaturation);

// ln(1 + rate) / ln(1 + saturation), 0 for no activity or a meaningless quotient, at most 1.
double logarithmicScore(double rate, double logSaturation) {
    // The negated comparison also sends NaN to 0. Example: 10 wakeups/s gives ln 11 / ln 501 ≈
    // 2.398 / 6.217 ≈ 0.386.
    if (!(rate > 0)) {
        return 0.0;
    }
    const double score = std::log(1 + rate) / logSaturation;
    if (!std::isfinite(score) || !(score > 0)) {
        return 0.0;
    }
    return std::min(score, 1.0);
}

// Scales the thermal association by the host's state. An unavailable state counts slightly below
// nominal, and any unlisted value is treated as unavailable.
double thermalFactor(ProductThermalState state) {
    switch (state) {
    case ProductThermalState::nominal:
        return 0.25;
    case ProductThermalState::fair:
        return 0.5;
    case ProductThermalState::serious:
        return 0.8;
    case ProductThermalState::critical:
        return 1.0;
    case ProductThermalState::unavailable:
        return 0.2;
    }
    return 0.2;
}

bool underThermalPressure(ProductThermalState state) {
    return state == ProductThermalState::serious || state == ProductThermalState::critical;
}

std::string percentText(double fraction) {
    return std::to_string(boundedInt(fraction * 100));
}

} // namespace

// Combines the hashes of pid, start seconds and start microseconds in that order. Two processes
// that share a pid but started at different times hash apart.
std::size_t ProcessImpactEngine::KeyHash::operator()(const Key& key) const noexcept {
    std::size_t seed = std::hash<std::int32_t>{}(key.pid);
    const auto mix = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    mix(std::hash<std::uint64_t>{}(key.startTimeSeconds));
    mix(std::hash<std::uint32_t>{}(key.startTimeMicroseconds));
    return seed;
}

ProcessImpactEngine::ProcessImpactEngine(ProcessImpactConfiguration configuration)
    : configuration_(configuration) {}

std::vector<ProcessImpact> ProcessImpactEngine::update(std::span<const ProcessCounters> counters,
                                                       const HostSample& host) {
    // dt stays 0 on the engine's first pass, when there is no earlier timestamp.
    double dt = 0;
    if (lastTimestamp_) {
        dt = clamped(host.timestamp.durationSince(*lastTimestamp_).inSeconds(), minimumElapsedSeconds,
                     maximumElapsedSeconds);
    }
    // The timestamp and pass number advance before scoring. Every process listed now is stamped
    // with this pass, and the pruning below compares against it.
    lastTimestamp_ = host.timestamp;
    ++pass_;

    // Confidence grows with elapsed time: 1 s gives 0.5, and 2 s or more gives 1.
    const double passFactor = std::min(1.0, dt * 0.5);
    const double factor = thermalFactor(host.thermalState);
    const bool pressure = underThermalPressure(host.thermalState);
    // Nominal or unavailable states lower confidence to 0.75, while fair, serious and critical
    // keep 1.
    const double stateConfidence = host.thermalState == ProductThermalState::nominal ||
                                           host.thermalState == ProductThermalState::unavailable
                                       ? 0.75
                                       : 1.0;
    const auto processors = static_cast<double>(configuration_.processorCount);
    const auto memory = static_cast<double>(configuration_.physicalMemoryBytes);

    // One τ each for every process, one elapsed time for the pass: two exponentials per pass.
    const double sustainedWeight = EWMA(configuration_.sustainedTimeConstantSeconds).sampleWeight(dt);
    const double recurrenceWeight = EWMA(recurrenceTimeConstantSeconds).sampleWeight(dt);

    scored_.clear();
    std::size_t seenCount = 0;
    for (std::size_t index = 0; index < counters.size(); ++index) {
        const ProcessCounters& record = counters[index];
        const Key key{record.identity.pid(), record.identity.startTimeMicroseconds(),
                      record.identity.startTimeSeconds()};
        const Counters now{saturatingAdd(record.userTimeNanoseconds, record.systemTimeNanoseconds),
                           record.wakeups, record.bytesRead, record.bytesWritten};

        // try_emplace builds the State only for an unseen key. An existing entry keeps its
        // counters and averages.
        auto [entry, inserted] =
            states_.try_emplace(key, State{now, EWMA(configuration_.sustainedTimeConstantSeconds),
                                           EWMA(recurrenceTimeConstantSeconds), pass_});
        State& state = entry->second;
        // A key listed twice in one pass is counted once, because its first listing already
        // stamped it with this pass.
        if (inserted || state.seenInPass != pass_) {
            ++seenCount;
        }
        if (inserted) {
            // First sight: remember, score from the next pass.
            continue;
        }
        if (dt == 0) {
            // No elapsed time to measure against: start over.
            state = State{now, EWMA(configuration_.sustainedTimeConstantSeconds),
                          EWMA(recurrenceTimeConstantSeconds), pass_};
            continue;
        }

        const Counters& old = state.counters;
        const auto cpuDelta =
            static_cast<double>(forwardDelta(now.cpuTimeNanoseconds, old.cpuTimeNanoseconds));
        // Example: 2e9 ns of CPU over 1 s on 8 processors gives 0.25. One process fully using
        // every processor reaches 1.
        const double cpuFraction = std::min(1.0, cpuDelta / 1e9 / dt / processors);
        const double wakeupRate = static_cast<double>(forwardDelta(now.wakeups, old.wakeups)) / dt;
        const double ioRate =
            static_cast<double>(saturatingAdd(forwardDelta(now.bytesRead, old.bytesRead),
                                              forwardDelta(now.bytesWritten, old.bytesWritten))) /
            dt;
        const double memoryFraction = std::min(1.0, static_cast<double>(record.residentBytes) / memory);

        const double wakeupScore = logarithmicScore(wakeupRate, logWakeupSaturation);
        const double ioScore = logarithmicScore(ioRate, logIOSaturation);
        // The weights sum to 1. Example: CPU 0.25, wakeups 0.386, no I/O and memory 0.1 give 0.145
        // + 0.054 + 0 + 0.014 ≈ 0.213.
        const double current =
            unitOrZero(0.58 * cpuFraction + 0.14 * wakeupScore + 0.14 * ioScore + 0.14 * memoryFraction);
        const double sustained = state.sustained.updateWeighted(current, sustainedWeight);
        // Thermal association leans on the sustained score and is scaled by the state's factor.
        // Under nominal state it is at most 0.25.
        const double thermal = unitOrZero((0.65 * sustained + 0.35 * current) * factor);
        // Outside pressure, or when sustained is at or below 0.12, a 0 is fed in. This lets the
        // 1800 s recurrence average fade instead of holding its last level.
        const double recurrenceSample = sustained > recurrenceSustainedThreshold && pressure ? thermal : 0.0;
        const double recurrence = state.recurrence.updateWeighted(recurrenceSample, recurrenceWeight);
        // A process without an instruction count has its confidence lowered to 0.82 of the full
        // value.
        const double confidence =
            unitOrZero(passFactor * (record.instructions ? 1.0 : 0.82) * stateConfidence);

        // These counters become the baseline the next pass differences against.
        state.counters = now;
        state.seenInPass = pass_;

        Scored scored{};
        scored.index = index;
        scored.currentScore = current;
        scored.sustainedScore = unitOrZero(sustained);
        scored.thermalAssociation = thermal;
        scored.recurrenceScore = unitOrZero(recurrence);
        scored.confidence = confidence;
        scored.cpuFraction = cpuFraction;
        scored.wakeupRate = wakeupRate;
        scored.ioRate = ioRate;
        // Uses the same weights as impactRank, applied to the already bounded scores.
        scored.rank = 0.45 * current + 0.35 * scored.sustainedScore + 0.2 * thermal;
        scored_.push_back(scored);
    }

    // Only when some remembered process was not listed: most passes list every one again.
    if (seenCount != states_.size()) {
        // A process absent from this pass is forgotten. If it reappears, it is treated as first
        // sight and scored only from the pass after.
        std::erase_if(states_, [this](const auto& entry) { return entry.second.seenInPass != pass_; });
    }

    // Highest rank first; the record's position breaks ties, which keeps the sort stable.
    const std::size_t count = std::min(scored_.size(), maximumImpacts);
    // Only the first count entries are ordered. The rest are left in unspecified order and
    // dropped.
    std::partial_sort(scored_.begin(), scored_.begin() + static_cast<std::ptrdiff_t>(count), scored_.end(),
                      [](const Scored& a, const Scored& b) {
                          return a.rank != b.rank ? a.rank > b.rank : a.index < b.index;
                      });

    // Each impact carries its CPU and sustained text, plus wakeup and I/O lines only above their
    // thresholds, for at most four lines.
    std::vector<ProcessImpact> impacts;
    impacts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Scored& scored = scored_[i];
        const ProcessCounters& record = counters[scored.index];
        std::vector<std::string> evidence;
        evidence.reserve(4);
        evidence.push_back("CPU " + percentText(scored.cpuFraction) + "%");
        evidence.push_back("Sustained " + percentText(scored.sustainedScore) + "/100");
        if (scored.wakeupRate > wakeupEvidenceThreshold) {
            evidence.push_back(std::to_string(boundedInt(scored.wakeupRate)) + " wakeups/s");
        }
        if (scored.ioRate > ioEvidenceThreshold) {
            // Megabytes here are decimal, 1,000,000 bytes.
            evidence.push_back(std::to_string(boundedInt(scored.ioRate / 1'000'000)) + " MB/s I/O");
        }
        impacts.push_back(ProcessImpact{
            .identity = record.identity,
            .currentScore = scored.currentScore,
            .sustainedScore = scored.sustainedScore,
            .thermalAssociation = scored.thermalAssociation,
            .recurrenceScore = scored.recurrenceScore,
            .confidence = scored.confidence,
            .cpuFraction = scored.cpuFraction,
            .memoryBytes = record.residentBytes,
            .evidence = std::move(evidence),
        });
    }
    return impacts;
}

} // namespace orvella
