// Writing values into a document tree: encodeValue overloads for the field types, and KeyedEncoder for
// records. A record provides, in its own namespace (found by argument-dependent lookup):
//
//     void encodeValue(CodingValue& out, const Record& record);
//
// See Coding.hpp for a complete example.
#pragma once

#include <Platform/Coding/CodingValue.hpp>
#include <Platform/Coding/Date.hpp>
#include <Platform/UUID/UUID.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

void encodeValue(CodingValue& out, bool value);
void encodeValue(CodingValue& out, std::int8_t value);
void encodeValue(CodingValue& out, std::int16_t value);
void encodeValue(CodingValue& out, std::int32_t value);
void encodeValue(CodingValue& out, std::int64_t value);
void encodeValue(CodingValue& out, long long value);
void encodeValue(CodingValue& out, std::uint8_t value);
void encodeValue(CodingValue& out, std::uint16_t value);
void encodeValue(CodingValue& out, std::uint32_t value);
void encodeValue(CodingValue& out, std::uint64_t value);
void encodeValue(CodingValue& out, unsigned long long value);
// Any double; the JSON back-end refuses infinities and NaN when it writes the document.
void encodeValue(CodingValue& out, double value);
void encodeValue(CodingValue& out, std::string_view value);
void encodeValue(CodingValue& out, const std::string& value);
void encodeValue(CodingValue& out, const char* value);
// The upper-case 36-character string.
void encodeValue(CodingValue& out, const UUID& value);
// A date: a number of seconds since 2001 in JSON, a date object in a property list.
void encodeValue(CodingValue& out, Date value);
// The bare unsigned number of nanoseconds.
void encodeValue(CodingValue& out, MonotonicInstant value);
// Bytes: base64 in JSON, data in a property list.
void encodeValue(CodingValue& out, const std::vector<std::uint8_t>& value);

// A list is always written, as an array in list order, also when empty.
template <class T> void encodeValue(CodingValue& out, const std::vector<T>& list) {
    CodingValue::Array& array = out.emplaceArray(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        encodeValue(array[i], list[i]);
    }
}

// Writes one keyed object (a record, or the payload of an enumeration case) into a tree node.
// Keys come out in the order they are written. A nested encoder must be finished before its parent writes
// its next key.
class KeyedEncoder {
public:
    // Replaces whatever the node holds with an empty object.
    explicit KeyedEncoder(CodingValue& target);

    template <class T> void encode(std::string_view key, const T& value) { encodeValue(slot(key), value); }

    // An absent optional writes no key at all.
    template <class T> void encodeIfPresent(std::string_view key, const std::optional<T>& value) {
        if (value) {
            encodeValue(slot(key), *value);
        }
    }

    // A nested object under a key: the payload object of an enumeration case ({"stopCoolNow": {}}).
    KeyedEncoder nested(std::string_view key);

private:
    CodingValue& slot(std::string_view key);

    CodingValue* target_;
};

} // namespace orvella
