#include <DomainModels/EnumRawValues.hpp>
#include <DomainModels/Measurement.hpp>
#include <Platform/Text/Text.hpp>

namespace orvella {

std::string_view rawValue(MeasurementQuality quality) {
    return rawValueIn(measurementQualityRawValues, quality);
}

std::optional<MeasurementQuality> measurementQualityFromRawValue(std::string_view raw) {
    return caseWithRawValue(measurementQualityRawValues, raw);
}

std::string_view rawValue(MeasurementSource source) {
    return rawValueIn(measurementSourceRawValues, source);
}

std::optional<MeasurementSource> measurementSourceFromRawValue(std::string_view raw) {
    return caseWithRawValue(measurementSourceRawValues, raw);
}

template <typename Value>
Measurement<Value>::Measurement(std::optional<Value> value, MeasurementQuality quality,
                                MeasurementSource source, std::optional<std::string> note)
    : value_(std::move(value)), quality_(quality), source_(source), note_(std::move(note)) {
    if (!value_ && quality_ == MeasurementQuality::good) {
        quality_ = MeasurementQuality::unavailable;
    }
}

template <typename Value>
Measurement<Value>::Measurement(Unchecked, std::optional<Value> value, MeasurementQuality quality,
                                MeasurementSource source, std::optional<std::string> note)
    : value_(std::move(value)), quality_(quality), source_(source), note_(std::move(note)) {}

template <typename Value> Measurement<Value> Measurement<Value>::good(Value value, MeasurementSource source) {
    return Measurement(value, MeasurementQuality::good, source, std::nullopt);
}

template <typename Value>
Measurement<Value> Measurement<Value>::unavailable(MeasurementSource source,
                                                   std::optional<std::string> note) {
    return Measurement(std::nullopt, MeasurementQuality::unavailable, source, std::move(note));
}

template <typename Value>
Measurement<Value> Measurement<Value>::stored(std::optional<Value> value, MeasurementQuality quality,
                                              MeasurementSource source, std::optional<std::string> note) {
    return Measurement(Unchecked{}, std::move(value), quality, source, std::move(note));
}

template <typename Value> bool Measurement<Value>::operator==(const Measurement& other) const {
    if (value_.has_value() != other.value_.has_value() || (value_ && !(*value_ == *other.value_))) {
        return false;
    }
    if (quality_ != other.quality_ || source_ != other.source_) {
        return false;
    }
    if (note_.has_value() != other.note_.has_value()) {
        return false;
    }
    return !note_ || text::canonicallyEqual(*note_, *other.note_);
}

template class Measurement<double>;
template class Measurement<std::uint64_t>;

} // namespace orvella
