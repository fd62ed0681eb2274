// Fan-controller readings into temperature and fan records.
#include <Platform/Text/Text.hpp>
#include <SystemMetrics/SMCReadCollector.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace orvella {

namespace {

// Inclusive bounds in degrees Celsius within which a temperature reading is kept.
struct Range {
    double low;
    double high;
};

// Where a sensor's reading is believable, by its key's family.
Range plausibleRange(std::string_view key) {
    // Battery keys are checked first and get the narrowest band; for example "TC0P" falls to
    // 5...125, and "Ts0S" matches no prefix and falls to -10...110.
    if (key.starts_with("TB")) {
        return {-5, 80};
    }
    for (const std::string_view prefix : {"TC", "TG", "Te", "Tf", "Tg", "Tp"}) {
        if (key.starts_with(prefix)) {
            return {5, 125};
        }
    }
    return {-10, 110};
}

// The key array may lack a terminator, so strnlen bounds the view; a full four-character key gives
// a view of length 4.
std::string_view keyOf(const OVSMCNumericReading& reading) {
    return {reading.key, ::strnlen(reading.key, sizeof reading.key)};
}

// The value is rejected when the key is empty, the value is not finite, or it lies outside
// 0...30000 RPM; for example 35000 gives none, which becomes an unavailable measurement.
std::optional<double> revolutions(const OVSMCNumericReading& reading) {
    if (keyOf(reading).empty() || !std::isfinite(reading.value) || reading.value < 0 ||
        reading.value > 30000) {
        return std::nullopt;
    }
    return reading.value;
}

Measurement<double> fanMeasurement(std::optional<double> rpm) {
    if (rpm) {
        return Measurement<double>::good(*rpm, MeasurementSource::appleSMC);
    }
    return Measurement<double>::unavailable(MeasurementSource::appleSMC);
}

} // namespace

SMCReadCollector::SMCReadCollector(const std::optional<HardwareIdentity>& hardware)
    : generation_(generationFor(hardware)) {}

// No hardware gives 0 and x86_64 gives -1; otherwise the lower-cased processor name is searched
// for "m1" to "m5" in that order, and the first match wins. For example "Apple M3 Pro" becomes
// "apple m3 pro" and yields 3, while a missing name searches "" and yields 0.
std::int32_t SMCReadCollector::generationFor(const std::optional<HardwareIdentity>& hardware) {
    if (!hardware) {
        return 0;
    }
    if (hardware->architecture == CPUArchitecture::x86_64) {
        return -1;
    }
    const auto name = text::lowercased(text::repairedUTF8(hardware->processorName.value_or("")));
    for (std::int32_t generation = 1; generation <= 5; ++generation) {
        if (name.find("m" + std::to_string(generation)) != std::string::npos) {
            return generation;
        }
    }
    return 0;
}

std::string SMCReadCollector::label(std::string_view key) {
    // The first matching prefix wins, so "Tf1" and "Tf2" must come before "Tf": "Tf14" is GPU and
    // "Tf04" is CPU. The empty prefix comes last and catches every other key as System.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> zones{{
        {"TB", "Battery"},
        {"Tm", "Memory"},
        {"Tg", "GPU"},
        {"TG", "GPU"},
        {"Tf1", "GPU"},
        {"Tf2", "GPU"},
        {"TC", "CPU"},
        {"Te", "CPU"},
        {"Tf", "CPU"},
        {"Tp", "CPU"},
        {"Ta", "Airflow"},
        {"Ts", "Enclosure"},
        {"TH", "Storage"},
        {"", "System"},
    }};
    for (const auto& [prefix, zone] : zones) {
        if (key.starts_with(prefix)) {
            // For example "TC0P" gives "CPU thermal zone TC0P".
            return std::string{zone} + " thermal zone " + std::string{key};
        }
    }
    return {}; // unreachable: the empty prefix matches every key
}

std::optional<std::int64_t> SMCReadCollector::fanID(std::string_view key) {
    // A fan key has exactly four characters, an 'F' and then a digit; "F1Ac" gives 1. Any other
    // key gives none, and the caller then uses the list index.
    if (key.size() != 4 || key[0] != 'F' || key[1] < '0' || key[1] > '9') {
        return std::nullopt;
    }
    return key[1] - '0';
}

std::vector<TemperatureReading>
SMCReadCollector::temperatureReadings(std::span<const OVSMCNumericReading> readings) {
    std::vector<TemperatureReading> result;
    for (const auto& reading : readings) {
        const auto key = keyOf(reading);
        if (key.empty() || !std::isfinite(reading.value)) {
            continue;
        }
        const auto range = plausibleRange(key);
        // The bounds are inclusive and depend on the key family: a "TB0T" reading of 85 is
        // dropped, while a "TC0P" reading of 85 is kept.
        if (reading.value < range.low || reading.value > range.high) {
            continue;
        }
        // Every kept temperature is marked estimated and carries the fixed note.
        result.push_back(TemperatureReading{
            .id = std::string{key},
            .label = label(key),
            .celsius = Measurement<double>(reading.value, MeasurementQuality::estimated,
                                           MeasurementSource::appleSMC, std::string{temperatureNote}),
        });
    }
    return result;
}

std::vector<FanReading> SMCReadCollector::fanReadings(std::span<const OVSMCNumericReading> actual,
                                                      std::span<const OVSMCNumericReading> minimum,
                                                      std::span<const OVSMCNumericReading> maximum) {
    std::vector<FanReading> result;
    // The three lists are matched by index, so only the shortest length is used and the extra
    // entries of the longer lists are ignored.
    const auto count = std::min({actual.size(), minimum.size(), maximum.size()});
    for (std::size_t index = 0; index < count; ++index) {
        result.push_back(FanReading{
            .id = fanID(keyOf(actual[index])).value_or(static_cast<std::int64_t>(index)),
            .actualRPM = fanMeasurement(revolutions(actual[index])),
            .minimumRPM = fanMeasurement(revolutions(minimum[index])),
            .maximumRPM = fanMeasurement(revolutions(maximum[index])),
        });
    }
    return result;
}

std::vector<TemperatureReading> SMCReadCollector::collectTemperatures() const {
    // A zeroed stack buffer of 96 readings; the bridge is told this same capacity.
    std::array<OVSMCNumericReading, temperatureCapacity> readings{};
    const auto count =
        ov_smc_copy_temperature_readings_for_generation(readings.data(), temperatureCapacity, generation_);
    if (count < 1) {
        return {};
    }
    return temperatureReadings(std::span{readings}.first(static_cast<std::size_t>(count)));
}

std::vector<FanReading> SMCReadCollector::collectFans() const {
    std::array<OVSMCNumericReading, fanCapacity> actual{}, minimum{}, maximum{};
    // One call fills all three arrays in parallel, so index i describes the same fan in each.
    const auto count = ov_smc_copy_fan_readings(actual.data(), minimum.data(), maximum.data(), fanCapacity);
    if (count < 1) {
        return {};
    }
    const auto fans = static_cast<std::size_t>(count);
    return fanReadings(std::span{actual}.first(fans), std::span{minimum}.first(fans),
                       std::span{maximum}.first(fans));
}

std::optional<double> SMCReadCollector::reportedFanCount() {
    OVSMCNumericReading reading{};
    // A non-zero status means the key could not be read, and gives none.
    if (ov_smc_read_numeric("FNum", &reading) != 0) {
        return std::nullopt;
    }
    return reading.value;
}

FanTopologyObservation
SMCReadCollector::collectFanTopology(const std::vector<FanReading>& observedFans) const {
    return classifyFanTopology(reportedFanCount(), static_cast<std::int64_t>(observedFans.size()));
}

FanTopologyObservation SMCReadCollector::classifyFanTopology(std::optional<double> reportedCount,
                                                             std::int64_t observedFanCount) {
    // A reported count is used only when it is a finite whole number in 0...10; for example 2.0
    // passes, while 2.5 or 11 fall through to the observed count alone.
    if (reportedCount && std::isfinite(*reportedCount) && std::floor(*reportedCount) == *reportedCount &&
        *reportedCount >= 0 && *reportedCount <= 10) {
        const auto reported = static_cast<std::int64_t>(*reportedCount);
        // Fanless is confirmed only when both counts are zero, and active only when a report of 1
        // or more matches the observation. A report of 2 with 1 fan observed, or a report of 0
        // with 1 observed, is ambiguous.
        if (reported == 0 && observedFanCount == 0) {
            return FanTopologyObservation::fanlessConfirmed();
        }
        if (reported >= 1 && observedFanCount == reported) {
            return FanTopologyObservation::active(reported);
        }
        return FanTopologyObservation::ambiguous();
    }
    // Without a usable report, 1 to 10 observed fans are taken as active; zero fans cannot be
    // confirmed as fanless and stays ambiguous.
    if (observedFanCount >= 1 && observedFanCount <= 10) {
        return FanTopologyObservation::active(observedFanCount);
    }
    return FanTopologyObservation::ambiguous();
}

} // namespace orvella
