// A strict JSON scanner that builds only the wanted members of a stored snapshot.
#include <DomainModels/DashboardSnapshot.hpp>
#include <DomainModels/HostSample.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/JSONScanner.hpp>
#include <TelemetryStore/HistoryRowReader.hpp>
#include <TelemetryStore/TelemetryStoreError.hpp>
#include <array>
#include <new>
#include <string>
#include <utility>

// Moved tree nodes draw a false maybe-uninitialized report from g++ 12 once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace orvella::history_row_reader {
namespace {

// The snapshot's lists. A history row needs none of their elements.
constexpr std::array<std::string_view, 7> skippedLists{
    "processImpacts",     "signatureMatches", "coolingPreviews", "customCoolingProfiles",
    "notificationEvents", "history",          "coolingHistory"};

bool isSkippedList(std::string_view key) {
    for (const auto list : skippedLists) {
        if (key == list) {
            return true;
        }
    }
    return false;
}

// One member of a record as read so far.
template <class T> struct Field {
    enum class State { absent, null, decoded, undecodable };
    State state = State::absent;
    std::optional<T> value;

    void set(std::optional<T> decoded) {
        value = std::move(decoded);
        state = value ? State::decoded : State::undecodable;
    }
    void setNull() {
        value.reset();
        state = State::null;
    }
    // What a required member must be.
    bool valid() const { return state == State::decoded; }
    // What an optional member may be: absent and null read as none.
    bool optionalOK() const { return state != State::undecodable; }
};

class Scanner : public JSONScanner {
public:
    using JSONScanner::JSONScanner;

    // The top-level object: the host sample read straight into its record, the lists reduced to their
    // kind, every other member as a document tree.
    CodingValue readSnapshotObject(Field<HostSample>& host) {
        expect('{');
        enter();
        CodingValue::Dictionary members;
        if (peek() == '}') {
            advance();
            return CodingValue(std::move(members));
        }
        for (;;) {
            if (peek() != '"') {
                fail("expected a member name");
            }
            advance();
            std::string key(readKey());
            expect(':');
            if (key == "host") {
                readInto(host, [this] { return readHost(); });
            } else {
                CodingValue value;
                if (isSkippedList(key)) {
                    // Only what the decoder asks of a list it is given: absent or null, or an array.
                    const char first = peek();
                    skipValue();
                    if (first == '[') {
                        value = CodingValue(CodingValue::Array{});
                    } else if (first != 'n') {
                        value = CodingValue("not a list");
                    }
                } else {
                    readValue(value);
                }
                members.emplace_back(std::move(key), std::move(value));
            }
            if (closes('}')) {
                break;
            }
        }
        removeDuplicateKeys(members);
        return CodingValue(std::move(members));
    }

private:
    // A member of a record read in place: absent, null, a value, or present but not decodable (only the
    // last of equal keys counts, as in the general decoder, so failing is decided at the end).
    template <class T> void readInto(Field<T>& field, auto&& read) {
        if (peek() == 'n') {
            literal("null");
            field.setNull();
        } else {
            field.set(read());
        }
    }

    // A scalar member decoded by the general decoders from its own small document.
    template <class T> void readScalarInto(Field<T>& field) {
        readInto(field, [this]() -> std::optional<T> {
            CodingValue value;
            readValue(value);
            try {
                return Decoder(value, CodingFormat::json).decode<T>();
            } catch (const DecodingError&) {
                return std::nullopt;
            }
        });
    }

    // A text member: any other kind of value does not decode.
    void readTextInto(Field<std::string>& field) {
        readInto(field, [this]() -> std::optional<std::string> {
            if (peek() != '"') {
                skipValue();
                return std::nullopt;
            }
            advance();
            std::string text;
            readString(&text);
            return text;
        });
    }

    // An enumeration member by its raw text (fromRaw gives none for a text naming no case).
    template <class T> void readRawValueInto(Field<T>& field, std::optional<T> (*fromRaw)(std::string_view)) {
        readInto(field, [this, fromRaw]() -> std::optional<T> {
            if (peek() != '"') {
                skipValue();
                return std::nullopt;
            }
            advance();
            return fromRaw(readKey());
        });
    }

    // A list whose elements `read()` returns (none for one that does not decode); none for the list when
    // it is not an array or any element fails, which is read to its end all the same.
    template <class T, class Read> std::optional<std::vector<T>> readList(Read&& read) {
        std::vector<T> list;
        bool decodable = true;
        const bool array = readArray([&] {
            if (list.capacity() == 0) {
                list.reserve(40);
            }
            if (auto element = read()) {
                list.push_back(std::move(*element));
            } else {
                decodable = false;
            }
        });
        if (!array || !decodable) {
            return std::nullopt;
        }
        // Kept at its own size: a row has far fewer sensors and fans than the reserve, and a history has
        // 600 rows.
        list.shrink_to_fit();
        return list;
    }

    template <class Value> std::optional<Measurement<Value>> readMeasurement() {
        Field<Value> value;
        Field<MeasurementQuality> quality;
        Field<MeasurementSource> source;
        Field<std::string> note;
        const bool object = readObject([&](std::string_view key) {
            if (key == "value") {
                readScalarInto(value);
            } else if (key == "quality") {
                readRawValueInto(quality, measurementQualityFromRawValue);
            } else if (key == "source") {
                readRawValueInto(source, measurementSourceFromRawValue);
            } else if (key == "note") {
                readTextInto(note);
            } else {
                skipValue();
            }
        });
        if (!object || !value.optionalOK() || !quality.valid() || !source.valid() || !note.optionalOK()) {
            return std::nullopt;
        }
        return Measurement<Value>::stored(std::move(value.value), *quality.value, *source.value,
                                          std::move(note.value));
    }

    template <class Value> void readMeasurementInto(Field<Measurement<Value>>& field) {
        readInto(field, [this] { return readMeasurement<Value>(); });
    }

    std::optional<TemperatureReading> readTemperature() {
        Field<std::string> id;
        Field<std::string> label;
        Field<Measurement<double>> celsius;
        const bool object = readObject([&](std::string_view key) {
            if (key == "id") {
                readTextInto(id);
            } else if (key == "label") {
                readTextInto(label);
            } else if (key == "celsius") {
                readMeasurementInto(celsius);
            } else {
                skipValue();
            }
        });
        if (!object || !id.valid() || !label.valid() || !celsius.valid()) {
            return std::nullopt;
        }
        return TemperatureReading{std::move(*id.value), std::move(*label.value), std::move(*celsius.value)};
    }

    std::optional<FanReading> readFan() {
        Field<std::int64_t> id;
        Field<Measurement<double>> actual;
        Field<Measurement<double>> minimum;
        Field<Measurement<double>> maximum;
        const bool object = readObject([&](std::string_view key) {
            if (key == "id") {
                readScalarInto(id);
            } else if (key == "actualRPM") {
                readMeasurementInto(actual);
            } else if (key == "minimumRPM") {
                readMeasurementInto(minimum);
            } else if (key == "maximumRPM") {
                readMeasurementInto(maximum);
            } else {
                skipValue();
            }
        });
        if (!object || !id.valid() || !actual.valid() || !minimum.valid() || !maximum.valid()) {
            return std::nullopt;
        }
        return FanReading{*id.value, std::move(*actual.value), std::move(*minimum.value),
                          std::move(*maximum.value)};
    }

    // The host sample with the rules of its record decoder: every field required, other keys ignored.
    std::optional<HostSample> readHost() {
        Field<MonotonicInstant> timestamp;
        Field<Date> wallTime;
        Field<Measurement<double>> cpuUsage;
        Field<Measurement<std::uint64_t>> memoryUsedBytes;
        Field<std::uint64_t> memoryTotalBytes;
        Field<Measurement<double>> loadAverage1Minute;
        Field<ProductThermalState> thermalState;
        Field<std::vector<TemperatureReading>> temperatures;
        Field<std::vector<FanReading>> fans;
        const bool object = readObject([&](std::string_view key) {
            if (key == "timestamp") {
                readScalarInto(timestamp);
            } else if (key == "wallTime") {
                readScalarInto(wallTime);
            } else if (key == "cpuUsage") {
                readMeasurementInto(cpuUsage);
            } else if (key == "memoryUsedBytes") {
                readMeasurementInto(memoryUsedBytes);
            } else if (key == "memoryTotalBytes") {
                readScalarInto(memoryTotalBytes);
            } else if (key == "loadAverage1Minute") {
                readMeasurementInto(loadAverage1Minute);
            } else if (key == "thermalState") {
                readRawValueInto(thermalState, productThermalStateFromRawValue);
            } else if (key == "temperatures") {
                readInto(temperatures, [this] {
                    return readList<TemperatureReading>([this] { return readTemperature(); });
                });
            } else if (key == "fans") {
                readInto(fans, [this] { return readList<FanReading>([this] { return readFan(); }); });
            } else {
                skipValue();
            }
        });
        if (!object || !timestamp.valid() || !wallTime.valid() || !cpuUsage.valid() ||
            !memoryUsedBytes.valid() || !memoryTotalBytes.valid() || !loadAverage1Minute.valid() ||
            !thermalState.valid() || !temperatures.valid() || !fans.valid()) {
            return std::nullopt;
        }
        return HostSample{
            .timestamp = *timestamp.value,
            .wallTime = *wallTime.value,
            .cpuUsage = std::move(*cpuUsage.value),
            .memoryUsedBytes = std::move(*memoryUsedBytes.value),
            .memoryTotalBytes = *memoryTotalBytes.value,
            .loadAverage1Minute = std::move(*loadAverage1Minute.value),
            .thermalState = *thermalState.value,
            .temperatures = std::move(*temperatures.value),
            .fans = std::move(*fans.value),
        };
    }
};

} // namespace

HistoricalTelemetrySample read(std::string_view payload) {
    CodingValue document;
    Field<HostSample> host;
    try {
        Scanner scanner(payload);
        scanner.skipByteOrderMark();
        // Valid JSON that is not an object fails the snapshot decoder anyway.
        document = scanner.readSnapshotObject(host);
        if (!scanner.atEnd()) {
            scanner.fail("text after the value");
        }
    } catch (const JSONScanner::Malformed&) {
        throw TelemetryStoreError::decodeFailed();
    }
    if (!host.valid()) {
        throw TelemetryStoreError::decodeFailed();
    }
    // The snapshot decoder's rules for every other member (the lists are empty here).
    try {
        const Decoder root(document, CodingFormat::json);
        const KeyedDecoder object(root);
        object.decode<std::uint64_t>("revision");
        object.decode<CapabilitySnapshot>("capability");
        object.decode<std::vector<ProcessImpact>>("processImpacts");
        object.decodeIfPresent<ThermalEpisode>("episode");
        object.decode<std::vector<ThermalForecast>>("forecasts");
        object.decodeOr<std::vector<WorkloadSignatureMatch>>("signatureMatches", {});
        object.decodeOr<std::vector<CoolingProfilePreview>>("coolingPreviews", {});
        object.decodeOr<std::vector<CustomCoolingProfile>>("customCoolingProfiles", {});
        object.decodeIfPresent<UUID>("selectedCustomProfileID");
        object.decodeOr<std::vector<ThermalNotificationEvent>>("notificationEvents", {});
        const auto controlState = object.decodeIfPresent<CoolingControlState>("controlState");
        object.decode<std::vector<HostSample>>("history");
        object.decodeOr<std::vector<CoolingHistorySample>>("coolingHistory", {});
        object.decode<MonotonicInstant>("generatedAt");
        CoolingHistorySample cooling(*host.value, controlState);
        return HistoricalTelemetrySample(std::move(*host.value), std::move(cooling));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        throw TelemetryStoreError::decodeFailed();
    }
}

} // namespace orvella::history_row_reader
