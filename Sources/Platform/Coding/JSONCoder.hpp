// The JSON back-end: document tree to JSON text and back, and the top-level entry points for records.
#pragma once

#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <string>
#include <string_view>

namespace orvella {

// Compact JSON text. Integers are written as exact decimal digits, doubles in their shortest form that
// reads back to the same value, dates as seconds since 2001, data as base64, malformed UTF-8 as U+FFFD.
// Throws EncodingError, with the coding path, for an infinite or NaN double.
std::string writeJSON(const CodingValue& document);

// Parses JSON text (UTF-8) into a tree: integers that fit stay exact (signed or unsigned 64-bit), other
// numbers become doubles; of duplicate keys the last is kept. Throws DecodingError (dataCorrupted, empty
// path) for text that is not valid JSON or nests deeper than 512 levels.
CodingValue readJSON(std::string_view text);

template <class T> std::string encodeJSON(const T& value) {
    CodingValue document;
    encodeValue(document, value);
    return writeJSON(document);
}

template <class T> T decodeJSON(std::string_view text) {
    const CodingValue document = readJSON(text);
    return Decoder(document, CodingFormat::json).decode<T>();
}

} // namespace orvella
