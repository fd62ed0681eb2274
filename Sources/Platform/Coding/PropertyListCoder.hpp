// The property-list back-end: records to binary property lists and back (either format is read).
#pragma once

#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella {

// A binary property list of the document; throws EncodingError for a value the format cannot hold.
std::vector<std::uint8_t> writePropertyListDocument(const CodingValue& document);

// The tree of a binary or XML property list; throws DecodingError (dataCorrupted, empty path) for bytes
// that are not a valid property list.
CodingValue readPropertyListDocument(std::span<const std::uint8_t> bytes);

template <class T> std::vector<std::uint8_t> encodePropertyList(const T& value) {
    CodingValue document;
    encodeValue(document, value);
    return writePropertyListDocument(document);
}

template <class T> T decodePropertyList(std::span<const std::uint8_t> bytes) {
    const CodingValue document = readPropertyListDocument(bytes);
    return Decoder(document, CodingFormat::propertyList).decode<T>();
}

} // namespace orvella
