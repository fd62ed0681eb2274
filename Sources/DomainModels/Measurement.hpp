// One sampled number with its trust level, its origin and an optional note.
#pragma once

#include <Platform/Coding/CodingValue.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orvella {

enum class MeasurementQuality { good, estimated, stale, unavailable, contradictory };

inline constexpr EnumCaseTable<MeasurementQuality, std::string_view, 5> measurementQualityCases{{
    {MeasurementQuality::good, "good"},
    {MeasurementQuality::estimated, "estimated"},
    {MeasurementQuality::stale, "stale"},
    {MeasurementQuality::unavailable, "unavailable"},
    {MeasurementQuality::contradictory, "contradictory"},
}};
static_assert(listsEveryCaseOnce(measurementQualityCases));
inline constexpr std::array<MeasurementQuality, 5> allMeasurementQualities =
    allCasesIn(measurementQualityCases);

std::string_view rawValue(MeasurementQuality quality);
std::optional<MeasurementQuality> measurementQualityFromRawValue(std::string_view raw);

enum class MeasurementSource { processInfo, hostStatistics, libproc, appleSMC, derived, replay };

inline constexpr EnumCaseTable<MeasurementSource, std::string_view, 6> measurementSourceCases{{
    {MeasurementSource::processInfo, "processInfo"},
    {MeasurementSource::hostStatistics, "hostStatistics"},
    {MeasurementSource::libproc, "libproc"},
    {MeasurementSource::appleSMC, "appleSMC"},
    {MeasurementSource::derived, "derived"},
    {MeasurementSource::replay, "replay"},
}};
static_assert(listsEveryCaseOnce(measurementSourceCases));
inline constexpr std::array<MeasurementSource, 6> allMeasurementSources = allCasesIn(measurementSourceCases);

std::string_view rawValue(MeasurementSource source);
std::optional<MeasurementSource> measurementSourceFromRawValue(std::string_view raw);

// Value is double (CPU, load, temperatures, fan speeds) or std::uint64_t (memory bytes); both are
// instantiated in Measurement.cpp.
template <typename Value> class Measurement {
public:
    // A good quality without a value is not credible: it becomes unavailable. Nothing else changes.
    Measurement(std::optional<Value> value, MeasurementQuality quality, MeasurementSource source,
                std::optional<std::string> note);

    static Measurement good(Value value, MeasurementSource source);
    static Measurement unavailable(MeasurementSource source, std::optional<std::string> note = std::nullopt);
    // The fields exactly as given, as a decoder reads them.
    static Measurement stored(std::optional<Value> value, MeasurementQuality quality,
                              MeasurementSource source, std::optional<std::string> note);

    const std::optional<Value>& value() const { return value_; }
    MeasurementQuality quality() const { return quality_; }
    MeasurementSource source() const { return source_; }
    const std::optional<std::string>& note() const { return note_; }

    bool operator==(const Measurement& other) const;

private:
    struct Unchecked {};
    Measurement(Unchecked, std::optional<Value> value, MeasurementQuality quality, MeasurementSource source,
                std::optional<std::string> note);
    // Without a note parameter: moving an empty optional string trips a false uninitialised-use warning in
    // g++ 12.
    Measurement(Unchecked, Value value, MeasurementQuality quality, MeasurementSource source);

    std::optional<Value> value_;
    MeasurementQuality quality_;
    MeasurementSource source_;
    std::optional<std::string> note_;
};

extern template class Measurement<double>;
extern template class Measurement<std::uint64_t>;

class Decoder;

void encodeValue(CodingValue& out, MeasurementQuality quality);
MeasurementQuality decodeValue(const Decoder& in, As<MeasurementQuality>);
void encodeValue(CodingValue& out, MeasurementSource source);
MeasurementSource decodeValue(const Decoder& in, As<MeasurementSource>);

void encodeValue(CodingValue& out, const Measurement<double>& measurement);
void encodeValue(CodingValue& out, const Measurement<std::uint64_t>& measurement);
// The fields as read, not normalised: a decoded measurement may be good without a value.
Measurement<double> decodeValue(const Decoder& in, As<Measurement<double>>);
Measurement<std::uint64_t> decodeValue(const Decoder& in, As<Measurement<std::uint64_t>>);

} // namespace orvella
