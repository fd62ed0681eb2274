// The property-list back-end: records to binary property lists and back (either format is read).
#pragma once

#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <Platform/PropertyList/BinaryPropertyList.hpp>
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

// A binary property list checked whole and read in place, without building its tree; throws DecodingError
// (dataCorrupted, empty path) for bytes that are not a valid one.
BinaryPropertyListDocument readBinaryPropertyListInPlace(std::span<const std::uint8_t> bytes);

// A binary property list is read in place; an XML one through its tree. Either way the same values decode
// and the same failures are reported.
template <class T> T decodePropertyList(std::span<const std::uint8_t> bytes) {
    if (isBinaryPropertyList(bytes)) {
        const BinaryPropertyListDocument document = readBinaryPropertyListInPlace(bytes);
        return Decoder(document).decode<T>();
    }
    const CodingValue document = readPropertyListDocument(bytes);
    return Decoder(document, CodingFormat::propertyList).decode<T>();
}

} // namespace orvella
