// Binary property lists ("bplist00"): our own reader and writer.
#pragma once

#include <Platform/PropertyList/PropertyListValue.hpp>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella {

// Writes a document. Equal strings, numbers, dates and data are written once and shared; integers take the
// fewest bytes (16 for values above 2^63 - 1); reals are 8 bytes. Throws PropertyListError for a null,
// which the format cannot carry.
std::vector<std::uint8_t> writeBinaryPropertyList(const PropertyListValue& document);

// Reads a document. Every malformed input fails with PropertyListError: a bad header or trailer, offsets or
// object references out of range, cycles, counts beyond the data, nesting deeper than 512 levels, integers
// beyond 64 bits, non-string keys, and documents that shared objects would expand without bound (more
// values than references, or more than 64 MiB of text and data beyond four times the document's size).
PropertyListValue readBinaryPropertyList(std::span<const std::uint8_t> bytes);

bool isBinaryPropertyList(std::span<const std::uint8_t> bytes);

} // namespace orvella
