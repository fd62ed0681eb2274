// Helpers shared by the record tests: round trips through both document formats and long texts.
#pragma once

#include <Platform/Coding/Coding.hpp>
#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace orvella::record_testing {

// The value decodes back equal to itself from JSON and from a binary property list.
template <class T> void expectRoundTrips(const T& value) {
    EXPECT_EQ(decodeJSON<T>(encodeJSON(value)), value) << encodeJSON(value);
    EXPECT_EQ(decodePropertyList<T>(encodePropertyList(value)), value) << encodeJSON(value);
}

inline std::string repeated(std::string_view piece, std::size_t count) {
    std::string result;
    result.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        result += piece;
    }
    return result;
}

} // namespace orvella::record_testing
