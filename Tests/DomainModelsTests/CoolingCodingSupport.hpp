// Round trips of the cooling records through both document formats, and edits of encoded documents for
// the tolerant and failing forms.
#pragma once

#include "RecordTesting.hpp"

#include <Platform/Coding/Coding.hpp>
#include <Platform/UUID/UUID.hpp>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <string_view>

namespace orvella::cooling_testing {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double infinity = std::numeric_limits<double>::infinity();

using record_testing::repeated;

// A UUID that differs from its siblings in the last byte only.
inline UUID uuidEndingIn(std::uint8_t last) {
    UUID::Bytes bytes{};
    bytes[15] = last;
    return UUID(bytes);
}

enum class Format { json, propertyList };

inline std::string formatName(const testing::TestParamInfo<Format>& info) {
    return info.param == Format::json ? "JSON" : "PropertyList";
}

template <class T> CodingValue treeOf(const T& value) {
    CodingValue tree;
    encodeValue(tree, value);
    return tree;
}

// Writes the tree in the format and decodes the bytes as T.
template <class T> T decodeTree(const CodingValue& tree, Format format) {
    if (format == Format::json) {
        return decodeJSON<T>(writeJSON(tree));
    }
    return decodePropertyList<T>(writePropertyListDocument(tree));
}

template <class T> T roundTrip(const T& value, Format format) {
    return decodeTree<T>(treeOf(value), format);
}

inline CodingValue& member(CodingValue& object, std::string_view key) {
    for (auto& [name, value] : object.dictionary()) {
        if (name == key) {
            return value;
        }
    }
    ADD_FAILURE() << "no key " << key;
    static CodingValue none;
    return none;
}

inline void removeKey(CodingValue& object, std::string_view key) {
    auto& entries = object.dictionary();
    std::erase_if(entries, [&](const auto& entry) { return entry.first == key; });
}

inline void setKey(CodingValue& object, std::string_view key, CodingValue value) {
    removeKey(object, key);
    object.dictionary().emplace_back(std::string(key), std::move(value));
}

inline std::vector<std::string> keysOf(const CodingValue& object) {
    std::vector<std::string> keys;
    for (const auto& entry : object.dictionary()) {
        keys.push_back(entry.first);
    }
    return keys;
}

// One edit of an encoded document and the decoding failure it must cause.
struct FailingEdit {
    const char* label;
    std::function<void(CodingValue&)> edit;
    DecodingError::Kind kind;
};

// The kind of the DecodingError that decoding the tree throws, or nothing when it decodes.
template <class T>
std::optional<DecodingError::Kind> decodingFailure(const CodingValue& tree, Format format) {
    try {
        (void)decodeTree<T>(tree, format);
        return std::nullopt;
    } catch (const DecodingError& error) {
        return error.kind();
    }
}

} // namespace orvella::cooling_testing
