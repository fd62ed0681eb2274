/*
 * Implements Measurement for double and std::uint64_t only, the raw-string tables for quality and
 * source, and the keyed coding of all three. good and stored go through the unchecked constructors
 * and keep their arguments as given. unavailable goes through the public constructor, whose only
 * rule turns a good quality with no value into unavailable. Decoding always ends in stored, so a
 * good measurement with no value is read back unchanged.
 */
#include <DomainModels/Measurement.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/Text/Text.hpp>
#include <RuntimePrimitives/RawValueTable.hpp>

namespace orvella {

std::string_view rawValue(MeasurementQuality quality) {
    return rawValueIn(measurementQualityCases, quality);
}

std::optional<MeasurementQuality> measurementQualityFromRawValue(std::string_view raw) {
    return caseWithRawValue(measurementQualityCases, raw);
}

std::string_view rawValue(MeasurementSource source) {
    return rawValueIn(measurementSourceCases, source);
}

std::optional<MeasurementSource> measurementSourceFromRawValue(std::string_view raw) {
    return caseWithRawValue(measurementSourceCases, raw);
}

template <typename Value>
Measurement<Value>::Measurement(std::optional<Value> value, MeasurementQuality quality,
                                MeasurementSource source, std::optional<std::string> note)
    : value_(std::move(value)), quality_(quality), source_(source), note_(std::move(note)) {
    // Only good is demoted. Example: (nullopt, good, derived, nullopt) becomes unavailable, while
    // (nullopt, stale, derived, nullopt) stays stale. A value paired with unavailable quality is
    // also left as given.
    if (!value_ && quality_ == MeasurementQuality::good) {
        quality_ = MeasurementQuality::unavailable;
    }
}

template <typename Value>
Measurement<Value>::Measurement(Unchecked, std::optional<Value> value, MeasurementQuality quality,
                                MeasurementSource source, std::optional<std::string> note)
    : value_(std::move(value)), quality_(quality), source_(source), note_(std::move(note)) {}

// Builds the value directly and leaves note_ empty.
template <typename Value>
Measurement<Value>::Measurement(Unchecked, Value value, MeasurementQuality quality, MeasurementSource source)
    : value_(value), quality_(quality), source_(source) {}

template <typename Value> Measurement<Value> Measurement<Value>::good(Value value, MeasurementSource source) {
    return Measurement(Unchecked{}, value, MeasurementQuality::good, source);
}

template <typename Value>
Measurement<Value> Measurement<Value>::unavailable(MeasurementSource source,
                                                   std::optional<std::string> note) {
    // Passes through the checking constructor, but with unavailable quality the check never
    // applies. The result is an empty value, unavailable quality, and the given source and note.
    return Measurement(std::nullopt, MeasurementQuality::unavailable, source, std::move(note));
}

template <typename Value>
Measurement<Value> Measurement<Value>::stored(std::optional<Value> value, MeasurementQuality quality,
                                              MeasurementSource source, std::optional<std::string> note) {
    return Measurement(Unchecked{}, std::move(value), quality, source, std::move(note));
}

// Value, quality and source compare exactly. Notes must be both absent or both present and
// canonically equal. With double values a NaN payload compares unequal, so such a measurement is
// not equal to its own copy.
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

// The member definitions exist only in this file, so a third Value type would need its own
// explicit instantiation here and an extern declaration in the header.
template class Measurement<double>;
template class Measurement<std::uint64_t>;

void encodeValue(CodingValue& out, MeasurementQuality quality) {
    encodeValue(out, rawValue(quality));
}

MeasurementQuality decodeValue(const Decoder& in, As<MeasurementQuality>) {
    return decodeStringRawValue<MeasurementQuality>(in, "MeasurementQuality", measurementQualityFromRawValue);
}

void encodeValue(CodingValue& out, MeasurementSource source) {
    encodeValue(out, rawValue(source));
}

MeasurementSource decodeValue(const Decoder& in, As<MeasurementSource>) {
    return decodeStringRawValue<MeasurementSource>(in, "MeasurementSource", measurementSourceFromRawValue);
}

namespace {

// An absent value or note leaves its key out. quality and source are always written, as their raw
// strings.
template <typename Value> void encodeMeasurement(CodingValue& out, const Measurement<Value>& measurement) {
    KeyedEncoder object(out);
    object.encodeIfPresent("value", measurement.value());
    object.encode("quality", measurement.quality());
    object.encode("source", measurement.source());
    object.encodeIfPresent("note", measurement.note());
}

// value and note are read with decodeIfPresent, while quality and source use plain decode. The
// note is read last, as the final argument of stored, after the other three locals.
template <typename Value> Measurement<Value> decodeMeasurement(const Decoder& in) {
    const KeyedDecoder object(in);
    auto value = object.decodeIfPresent<Value>("value");
    const auto quality = object.decode<MeasurementQuality>("quality");
    const auto source = object.decode<MeasurementSource>("source");
    return Measurement<Value>::stored(std::move(value), quality, source,
                                      object.decodeIfPresent<std::string>("note"));
}

} // namespace

void encodeValue(CodingValue& out, const Measurement<double>& measurement) {
    encodeMeasurement(out, measurement);
}

void encodeValue(CodingValue& out, const Measurement<std::uint64_t>& measurement) {
    encodeMeasurement(out, measurement);
}

Measurement<double> decodeValue(const Decoder& in, As<Measurement<double>>) {
    return decodeMeasurement<double>(in);
}

Measurement<std::uint64_t> decodeValue(const Decoder& in, As<Measurement<std::uint64_t>>) {
    return decodeMeasurement<std::uint64_t>(in);
}

} // namespace orvella
