// Base64 (RFC 4648, with padding), the form of data in JSON documents and XML property lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

std::string base64Encode(const std::vector<std::uint8_t>& bytes);
// No value for text that is not padded base64; white space between groups is allowed only when asked for.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text, bool skipWhiteSpace = false);

} // namespace orvella
