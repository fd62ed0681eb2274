// The document tree the keyed coding writes and reads; each back-end turns it into or out of bytes.
#pragma once

#include <Platform/PropertyList/PropertyListValue.hpp>
#include <type_traits>

namespace orvella {

using CodingValue = PropertyListValue;

// Which back-end a document came from: JSON keeps dates as numbers and data as base64 strings, property
// lists have their own kinds for both.
enum class CodingFormat { json, propertyList };

// Tag that selects a decodeValue overload by result type: decodeValue(decoder, As<Record>{}).
template <class T> using As = std::type_identity<T>;

} // namespace orvella
