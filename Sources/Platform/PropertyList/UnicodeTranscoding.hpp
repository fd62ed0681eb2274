// UTF-8 and UTF-16 conversions that never fail: malformed input becomes U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvella::unicode {

bool isValidUtf8(std::string_view text);
// The text with every malformed sequence replaced by U+FFFD.
std::string repairedUtf8(std::string_view text);
std::u16string utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

} // namespace orvella::unicode
