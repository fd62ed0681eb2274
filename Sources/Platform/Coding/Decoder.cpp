// Decoding of the field types from the document tree.
#include <Platform/Coding/Decoder.hpp>
#include <Platform/PropertyList/Base64.hpp>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace orvella {
namespace {

const char* describe(const CodingValue& value) {
    switch (value.kind()) {
    case CodingValue::Kind::null:
        return "null";
    case CodingValue::Kind::boolean:
        return "a boolean";
    case CodingValue::Kind::signedInteger:
    case CodingValue::Kind::unsignedInteger:
    case CodingValue::Kind::real:
        return "a number";
    case CodingValue::Kind::date:
        return "a date";
    case CodingValue::Kind::string:
        return "a string";
    case CodingValue::Kind::data:
        return "data";
    case CodingValue::Kind::array:
        return "an array";
    case CodingValue::Kind::dictionary:
        return "a dictionary";
    }
    return "a value";
}

[[noreturn]] void doesNotFit(const Decoder& in, std::string_view typeName) {
    const CodingValue& value = in.value();
    std::string text;
    switch (value.kind()) {
    case CodingValue::Kind::signedInteger:
        text = std::to_string(value.signedInteger());
        break;
    case CodingValue::Kind::unsignedInteger:
        text = std::to_string(value.unsignedInteger());
        break;
    default: {
        char buffer[32];
        const int length = std::snprintf(buffer, sizeof buffer, "%.17g", value.real());
        text.assign(buffer, static_cast<std::size_t>(length));
    }
    }
    in.dataCorrupted("Parsed number <" + text + "> does not fit in " + std::string(typeName) + ".");
}

[[noreturn]] void wasRounded(const Decoder& in, std::string_view typeName) {
    in.dataCorrupted("Parsed number is not an exact " + std::string(typeName) +
                     ": its text names a whole number that a real cannot hold.");
}

// Reads any integer form exactly. A real is accepted only when it is a whole number within range and its
// text named exactly that number, so no integer is rounded on its way in.
std::int64_t signedInteger(const Decoder& in, std::int64_t minimum, std::int64_t maximum,
                           std::string_view typeName) {
    const CodingValue& value = in.value();
    switch (value.kind()) {
    case CodingValue::Kind::signedInteger: {
        const std::int64_t number = value.signedInteger();
        if (number < minimum || number > maximum) {
            doesNotFit(in, typeName);
        }
        return number;
    }
    case CodingValue::Kind::unsignedInteger:
        doesNotFit(in, typeName);
    case CodingValue::Kind::real: {
        if (value.realWasRounded()) {
            wasRounded(in, typeName);
        }
        const double number = value.real();
        // -2^63 is excluded: a decimal integer below it may have been rounded to exactly that double.
        if (!(number > -9223372036854775808.0 && number < 9223372036854775808.0) ||
            std::trunc(number) != number) {
            doesNotFit(in, typeName);
        }
        const auto whole = static_cast<std::int64_t>(number);
        if (whole < minimum || whole > maximum) {
            doesNotFit(in, typeName);
        }
        return whole;
    }
    default:
        in.typeMismatch(typeName);
    }
}

std::uint64_t unsignedInteger(const Decoder& in, std::uint64_t maximum, std::string_view typeName) {
    const CodingValue& value = in.value();
    switch (value.kind()) {
    case CodingValue::Kind::signedInteger: {
        const std::int64_t number = value.signedInteger();
        if (number < 0 || static_cast<std::uint64_t>(number) > maximum) {
            doesNotFit(in, typeName);
        }
        return static_cast<std::uint64_t>(number);
    }
    case CodingValue::Kind::unsignedInteger: {
        const std::uint64_t number = value.unsignedInteger();
        if (number > maximum) {
            doesNotFit(in, typeName);
        }
        return number;
    }
    case CodingValue::Kind::real: {
        if (value.realWasRounded()) {
            wasRounded(in, typeName);
        }
        const double number = value.real();
        if (!(number >= 0.0 && number < 18446744073709551616.0) || std::trunc(number) != number) {
            doesNotFit(in, typeName);
        }
        const auto whole = static_cast<std::uint64_t>(number);
        if (whole > maximum) {
            doesNotFit(in, typeName);
        }
        return whole;
    }
    default:
        in.typeMismatch(typeName);
    }
}

} // namespace

std::vector<std::string> Decoder::codingPath() const {
    std::vector<std::string> path;
    for (const Decoder* level = this; level->parent_ != nullptr; level = level->parent_) {
        path.push_back(level->isElement_ ? "Index " + std::to_string(level->index_)
                                         : std::string(level->key_));
    }
    return {path.rbegin(), path.rend()};
}

Decoder Decoder::member(std::string_view key, const CodingValue& value) const {
    return Decoder(value, this, key, 0, false);
}

Decoder Decoder::element(std::size_t index, const CodingValue& value) const {
    return Decoder(value, this, {}, index, true);
}

void Decoder::fail(DecodingError::Kind kind, std::string description) const {
    throw DecodingError(kind, codingPath(), std::move(description));
}

void Decoder::typeMismatch(std::string_view expectedType) const {
    if (isNull()) {
        fail(DecodingError::Kind::valueNotFound,
             "Expected " + std::string(expectedType) + " value but found null instead.");
    }
    fail(DecodingError::Kind::typeMismatch,
         "Expected to decode " + std::string(expectedType) + " but found " + describe(*value_) + " instead.");
}

void Decoder::dataCorrupted(std::string description) const {
    fail(DecodingError::Kind::dataCorrupted, std::move(description));
}

void Decoder::invalidRawValue(std::string_view typeName, std::string_view rawType,
                              std::string_view rawValue) const {
    dataCorrupted("Cannot initialize " + std::string(typeName) + " from invalid " + std::string(rawType) +
                  " value " + std::string(rawValue));
}

bool decodeValue(const Decoder& in, As<bool>) {
    if (in.value().kind() != CodingValue::Kind::boolean) {
        in.typeMismatch("Bool");
    }
    return in.value().boolean();
}

std::int8_t decodeValue(const Decoder& in, As<std::int8_t>) {
    return static_cast<std::int8_t>(signedInteger(in, INT8_MIN, INT8_MAX, "Int8"));
}
std::int16_t decodeValue(const Decoder& in, As<std::int16_t>) {
    return static_cast<std::int16_t>(signedInteger(in, INT16_MIN, INT16_MAX, "Int16"));
}
std::int32_t decodeValue(const Decoder& in, As<std::int32_t>) {
    return static_cast<std::int32_t>(signedInteger(in, INT32_MIN, INT32_MAX, "Int32"));
}
std::int64_t decodeValue(const Decoder& in, As<std::int64_t>) {
    return signedInteger(in, INT64_MIN, INT64_MAX, "Int64");
}
std::uint8_t decodeValue(const Decoder& in, As<std::uint8_t>) {
    return static_cast<std::uint8_t>(unsignedInteger(in, UINT8_MAX, "UInt8"));
}
std::uint16_t decodeValue(const Decoder& in, As<std::uint16_t>) {
    return static_cast<std::uint16_t>(unsignedInteger(in, UINT16_MAX, "UInt16"));
}
std::uint32_t decodeValue(const Decoder& in, As<std::uint32_t>) {
    return static_cast<std::uint32_t>(unsignedInteger(in, UINT32_MAX, "UInt32"));
}
std::uint64_t decodeValue(const Decoder& in, As<std::uint64_t>) {
    return unsignedInteger(in, UINT64_MAX, "UInt64");
}

double decodeValue(const Decoder& in, As<double>) {
    const CodingValue& value = in.value();
    switch (value.kind()) {
    case CodingValue::Kind::real:
        return value.real();
    case CodingValue::Kind::signedInteger:
        return static_cast<double>(value.signedInteger());
    case CodingValue::Kind::unsignedInteger:
        return static_cast<double>(value.unsignedInteger());
    default:
        in.typeMismatch("Double");
    }
}

std::string decodeValue(const Decoder& in, As<std::string>) {
    if (in.value().kind() != CodingValue::Kind::string) {
        in.typeMismatch("String");
    }
    return in.value().string();
}

UUID decodeValue(const Decoder& in, As<UUID>) {
    if (in.value().kind() != CodingValue::Kind::string) {
        in.typeMismatch("UUID");
    }
    std::optional<UUID> uuid = UUID::parse(in.value().string());
    if (!uuid) {
        in.dataCorrupted("Attempted to decode UUID from invalid UUID string.");
    }
    return *uuid;
}

Date decodeValue(const Decoder& in, As<Date>) {
    const CodingValue& value = in.value();
    if (in.format() == CodingFormat::propertyList) {
        if (value.kind() != CodingValue::Kind::date) {
            in.typeMismatch("Date");
        }
        return Date(value.date().secondsSinceReferenceDate);
    }
    // JSON keeps a date as its number of seconds since 2001.
    switch (value.kind()) {
    case CodingValue::Kind::real:
    case CodingValue::Kind::signedInteger:
    case CodingValue::Kind::unsignedInteger:
        return Date(in.decode<double>());
    case CodingValue::Kind::date:
        return Date(value.date().secondsSinceReferenceDate);
    default:
        in.typeMismatch("Date");
    }
}

MonotonicInstant decodeValue(const Decoder& in, As<MonotonicInstant>) {
    return MonotonicInstant(unsignedInteger(in, UINT64_MAX, "UInt64"));
}

std::vector<std::uint8_t> decodeValue(const Decoder& in, As<std::vector<std::uint8_t>>) {
    const CodingValue& value = in.value();
    if (value.kind() == CodingValue::Kind::data) {
        return value.data();
    }
    if (in.format() == CodingFormat::json && value.kind() == CodingValue::Kind::string) {
        std::optional<std::vector<std::uint8_t>> bytes = base64Decode(value.string());
        if (!bytes) {
            in.dataCorrupted("Encountered Data is not valid Base64.");
        }
        return std::move(*bytes);
    }
    in.typeMismatch("Data");
}

KeyedDecoder::KeyedDecoder(const Decoder& object) : self_(object) {
    if (object.value().kind() != CodingValue::Kind::dictionary) {
        object.typeMismatch("Dictionary<String, Any>");
    }
}

std::vector<std::string_view> KeyedDecoder::allKeys() const {
    std::vector<std::string_view> keys;
    for (const auto& entry : self_.value().dictionary()) {
        keys.push_back(entry.first);
    }
    return keys;
}

namespace {

// Field names are short: compared here a word at a time rather than through a library call per lookup.
bool sameName(const std::string& name, std::string_view key) {
    const std::size_t size = key.size();
    if (name.size() != size) {
        return false;
    }
    const char* left = name.data();
    const char* right = key.data();
    if (size >= 8 && size <= 16) {
        std::uint64_t a;
        std::uint64_t b;
        std::uint64_t c;
        std::uint64_t d;
        std::memcpy(&a, left, 8);
        std::memcpy(&b, right, 8);
        std::memcpy(&c, left + size - 8, 8);
        std::memcpy(&d, right + size - 8, 8);
        return a == b && c == d;
    }
    if (size < 8) {
        for (std::size_t i = 0; i < size; ++i) {
            if (left[i] != right[i]) {
                return false;
            }
        }
        return true;
    }
    return std::memcmp(left, right, size) == 0;
}

} // namespace

const CodingValue::Dictionary::value_type* KeyedDecoder::lookup(std::string_view key) const {
    // Readers drop duplicate keys, so the first match is the only one; start where the last lookup
    // ended because records read their keys in the order they wrote them.
    const auto& entries = self_.value().dictionary();
    const std::size_t count = entries.size();
    for (std::size_t step = 0; step < count; ++step) {
        std::size_t i = cursor_ + step;
        if (i >= count) {
            i -= count;
        }
        if (sameName(entries[i].first, key)) {
            cursor_ = i + 1 == count ? 0 : i + 1;
            return &entries[i];
        }
    }
    return nullptr;
}

Decoder KeyedDecoder::required(std::string_view key) const {
    const auto* entry = lookup(key);
    if (entry == nullptr) {
        self_.fail(DecodingError::Kind::keyNotFound,
                   "No value associated with key \"" + std::string(key) + "\".");
    }
    return self_.member(entry->first, entry->second);
}

std::size_t KeyedDecoder::singleCase(std::span<const std::string_view> caseNames) const {
    std::size_t found = caseNames.size();
    std::size_t count = 0;
    for (const auto& entry : self_.value().dictionary()) {
        for (std::size_t i = 0; i < caseNames.size(); ++i) {
            if (entry.first == caseNames[i]) {
                found = i;
                ++count;
                break;
            }
        }
    }
    if (count != 1) {
        self_.fail(DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
    }
    return found;
}

} // namespace orvella
