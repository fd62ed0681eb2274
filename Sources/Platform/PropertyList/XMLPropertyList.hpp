// XML property lists: a reader for the documents other tools write (configuration files).
#pragma once

#include <Platform/PropertyList/PropertyListValue.hpp>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvella {

// Reads <plist version="1.0"> documents (or a bare value) with dict, array, key, string, integer, real,
// date, data, true and false; comments, the XML declaration and a document type are skipped. Line ends in
// text (CR LF, a lone CR) read as LF. Every malformed input (bytes that are not UTF-8, unknown elements or
// entities, references to characters XML does not allow, dates that do not exist, integers beyond 64 bits,
// unterminated markup, nesting deeper than 512 levels) fails with PropertyListError.
PropertyListValue readXMLPropertyList(std::string_view text);

// Reads either format, told apart by the binary header.
PropertyListValue readPropertyList(std::span<const std::uint8_t> bytes);

} // namespace orvella
