// A strict JSON scanner that builds only the wanted members of a stored snapshot.
#include <DomainModels/DashboardSnapshot.hpp>
#include <DomainModels/HostSample.hpp>
#include <Platform/Coding/Decoder.hpp>
#include <Platform/Text/Text.hpp>
#include <TelemetryStore/HistoryRowReader.hpp>
#include <TelemetryStore/TelemetryStoreError.hpp>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Moved tree nodes draw a false maybe-uninitialized report from g++ 12 once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace orvella::history_row_reader {
namespace {

// Thrown inside the scanner for text that is not JSON; the caller turns it into decodeFailed.
struct Malformed {};

// Containers nested deeper than this are refused, as by the general JSON reader.
constexpr int maximumDepth = 512;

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

class Scanner {
public:
    explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // A byte-order mark may open the text; a partial one is an error.
    void skipByteOrderMark() {
        if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF) {
            if (end_ - p_ < 3 || static_cast<unsigned char>(p_[1]) != 0xBB ||
                static_cast<unsigned char>(p_[2]) != 0xBF) {
                throw Malformed{};
            }
            p_ += 3;
        }
    }

    void skipWhitespace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
    }

    char peek() {
        skipWhitespace();
        if (p_ == end_) {
            throw Malformed{};
        }
        return *p_;
    }

    void expect(char c) {
        if (peek() != c) {
            throw Malformed{};
        }
        ++p_;
    }

    bool atEnd() {
        skipWhitespace();
        return p_ == end_;
    }

    // The top-level object: the host sample read straight into its record, the lists reduced to their
    // kind, every other member as a document tree.
    CodingValue readSnapshotObject(Field<HostSample>& host) {
        expect('{');
        depth_ = 1;
        CodingValue::Dictionary members;
        if (peek() == '}') {
            ++p_;
            return CodingValue(std::move(members));
        }
        for (;;) {
            if (peek() != '"') {
                throw Malformed{};
            }
            ++p_;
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
            ++p_;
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
            ++p_;
            return fromRaw(readKey());
        });
    }

    // An object whose members `member(key)` reads (each must consume its value); false, with the value
    // passed over, when the value is not an object.
    template <class Member> bool readObject(Member&& member) {
        if (peek() != '{') {
            skipValue();
            return false;
        }
        ++p_;
        enter();
        if (peek() == '}') {
            ++p_;
        } else {
            for (;;) {
                if (peek() != '"') {
                    throw Malformed{};
                }
                ++p_;
                const std::string_view key = readKey();
                expect(':');
                member(key);
                if (closes('}')) {
                    break;
                }
            }
        }
        --depth_;
        return true;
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
        return array && decodable ? std::optional(std::move(list)) : std::nullopt;
    }

    // An array whose elements `element()` reads (each call must consume one); false, with the value passed
    // over, when the value is not an array.
    template <class Element> bool readArray(Element&& element) {
        if (peek() != '[') {
            skipValue();
            return false;
        }
        ++p_;
        enter();
        if (peek() == ']') {
            ++p_;
        } else {
            for (;;) {
                element();
                if (closes(']')) {
                    break;
                }
            }
        }
        --depth_;
        return true;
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

    // A member name: a view of the text itself unless it holds escapes or multi-byte characters, which
    // are decoded into a buffer (valid until the next name is read).
    std::string_view readKey() {
        const char* start = p_;
        skipPlainBytes();
        if (p_ != end_ && *p_ == '"') {
            ++p_;
            return {start, static_cast<std::size_t>(p_ - 1 - start)};
        }
        key_.assign(start, p_);
        readString(&key_);
        return key_;
    }

    void enter() {
        if (depth_ >= maximumDepth) {
            throw Malformed{};
        }
        ++depth_;
    }

    void readValue(CodingValue& out) {
        switch (peek()) {
        case '{': {
            ++p_;
            enter();
            CodingValue::Dictionary members;
            if (peek() == '}') {
                ++p_;
            } else {
                // Records have a handful of fields: one allocation instead of three or four.
                members.reserve(8);
                for (;;) {
                    if (peek() != '"') {
                        throw Malformed{};
                    }
                    ++p_;
                    std::string key;
                    readString(&key);
                    expect(':');
                    members.emplace_back(std::move(key), CodingValue());
                    readValue(members.back().second);
                    if (closes('}')) {
                        break;
                    }
                }
            }
            --depth_;
            removeDuplicateKeys(members);
            out = CodingValue(std::move(members));
            return;
        }
        case '[': {
            ++p_;
            enter();
            CodingValue::Array elements;
            if (peek() == ']') {
                ++p_;
            } else {
                elements.reserve(8);
                for (;;) {
                    elements.emplace_back();
                    readValue(elements.back());
                    if (closes(']')) {
                        break;
                    }
                }
            }
            --depth_;
            out = CodingValue(std::move(elements));
            return;
        }
        case '"': {
            ++p_;
            std::string text;
            readString(&text);
            out = CodingValue(std::move(text));
            return;
        }
        case 't':
            literal("true");
            out = CodingValue(true);
            return;
        case 'f':
            literal("false");
            out = CodingValue(false);
            return;
        case 'n':
            literal("null");
            out = CodingValue();
            return;
        default:
            readNumber(&out);
        }
    }

    void skipValue() {
        switch (peek()) {
        case '{':
            readObject([this](std::string_view) { skipValue(); });
            return;
        case '[':
            readArray([this] { skipValue(); });
            return;
        case '"':
            ++p_;
            readString(nullptr);
            return;
        case 't':
            literal("true");
            return;
        case 'f':
            literal("false");
            return;
        case 'n':
            literal("null");
            return;
        default:
            readNumber(nullptr);
        }
    }

    // After a member or element: true at the closing character, false at a comma.
    bool closes(char closing) {
        const char next = peek();
        ++p_;
        if (next == closing) {
            return true;
        }
        if (next != ',') {
            throw Malformed{};
        }
        return false;
    }

    void literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::memcmp(p_, word.data(), word.size()) != 0) {
            throw Malformed{};
        }
        p_ += word.size();
    }

    // The bytes up to the next one that needs a look: a quote, a backslash, a control character or any
    // byte of a multi-byte sequence.
    void skipPlainBytes() {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        // Signed comparison: bytes of 0x80 and above count as negative, so they are caught with the
        // control characters.
        const __m128i space = _mm_set1_epi8(0x20);
        while (end_ - p_ >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                             _mm_cmplt_epi8(bytes, space));
            const int mask = _mm_movemask_epi8(special);
            if (mask != 0) {
                p_ += __builtin_ctz(static_cast<unsigned>(mask));
                return;
            }
            p_ += 16;
        }
#endif
        while (p_ != end_) {
            const auto byte = static_cast<unsigned char>(*p_);
            if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80) {
                return;
            }
            ++p_;
        }
    }

    // The rest of a string after its opening quote, appended to `out` unless it is null.
    void readString(std::string* out) {
        for (;;) {
            const char* start = p_;
            skipPlainBytes();
            if (out != nullptr) {
                out->append(start, p_);
            }
            if (p_ == end_) {
                throw Malformed{};
            }
            const auto byte = static_cast<unsigned char>(*p_);
            if (byte == '"') {
                ++p_;
                return;
            }
            if (byte == '\\') {
                ++p_;
                readEscape(out);
            } else if (byte < 0x20) {
                throw Malformed{};
            } else {
                readMultiByte(out);
            }
        }
    }

    unsigned hexQuad() {
        if (end_ - p_ < 4) {
            throw Malformed{};
        }
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                throw Malformed{};
            }
        }
        return value;
    }

    void readEscape(std::string* out) {
        if (p_ == end_) {
            throw Malformed{};
        }
        const char c = *p_++;
        char plain = 0;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            plain = c;
            break;
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case 'u': {
            char32_t scalar = hexQuad();
            if (scalar >= 0xDC00 && scalar <= 0xDFFF) {
                throw Malformed{};
            }
            if (scalar >= 0xD800 && scalar <= 0xDBFF) {
                // A high surrogate must be followed at once by an escaped low one.
                if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                    throw Malformed{};
                }
                p_ += 2;
                const char32_t low = hexQuad();
                if (low < 0xDC00 || low > 0xDFFF) {
                    throw Malformed{};
                }
                scalar = 0x10000 + ((scalar - 0xD800) << 10) + (low - 0xDC00);
            }
            if (out != nullptr) {
                text::appendScalar(*out, scalar);
            }
            return;
        }
        default:
            throw Malformed{};
        }
        if (out != nullptr) {
            out->push_back(plain);
        }
    }

    // One well-formed UTF-8 sequence of two to four bytes (the caller has seen a lead byte from 0x80): no
    // overlong forms, surrogates or values past U+10FFFF.
    void readMultiByte(std::string* out) {
        const std::size_t length = text::wellFormedUTF8Length(std::string_view(p_, end_), 0);
        if (length == 0) {
            throw Malformed{};
        }
        if (out != nullptr) {
            out->append(p_, length);
        }
        p_ += length;
    }

    static bool isDigit(char c) {
        return c >= '0' && c <= '9';
    }

    // A number: the general reader keeps integers that fit 64 bits exact (signed when negative) and makes
    // every other number a double, refusing one too large for a double.
    void readNumber(CodingValue* out) {
        const char* start = p_;
        const bool negative = p_ != end_ && *p_ == '-';
        if (negative) {
            ++p_;
        }
        if (p_ == end_ || !isDigit(*p_)) {
            throw Malformed{};
        }
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && isDigit(*p_)) {
                ++p_;
            }
        }
        bool integer = true;
        bool exponent = false;
        if (p_ != end_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (p_ == end_ || !isDigit(*p_)) {
                throw Malformed{};
            }
            while (p_ != end_ && isDigit(*p_)) {
                ++p_;
            }
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            exponent = true;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
                ++p_;
            }
            if (p_ == end_ || !isDigit(*p_)) {
                throw Malformed{};
            }
            while (p_ != end_ && isDigit(*p_)) {
                ++p_;
            }
        }
        const std::string_view token(start, static_cast<std::size_t>(p_ - start));
        if (integer) {
            std::uint64_t magnitude = 0;
            const char* digits = start + (negative ? 1 : 0);
            const auto [rest, error] = std::from_chars(digits, p_, magnitude);
            if (error == std::errc{} && rest == p_) {
                if (!negative) {
                    if (out != nullptr) {
                        *out = CodingValue(magnitude);
                    }
                    return;
                }
                if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
                    if (out != nullptr) {
                        *out = CodingValue(static_cast<std::int64_t>(0 - magnitude));
                    }
                    return;
                }
            }
        }
        // A double. Only a number with an exponent or hundreds of digits can be too large for one.
        if (out == nullptr && !exponent && token.size() < 300) {
            return;
        }
        double value = 0;
        const auto [rest, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        if (error != std::errc{} || rest != p_) {
            // Out of range: too large is refused, too small reads as the nearest value, as strtod gives it.
            const std::string copy(token);
            value = std::strtod(copy.c_str(), nullptr);
            if (!std::isfinite(value)) {
                throw Malformed{};
            }
        }
        if (out != nullptr) {
            *out = CodingValue(value);
        }
    }

    const char* p_;
    const char* end_;
    int depth_ = 0;
    std::string key_;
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
            throw Malformed{};
        }
    } catch (const Malformed&) {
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
