// Base64 (RFC 4648, with padding), the form of data in JSON documents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella {

std::string base64Encode(const std::vector<std::uint8_t>& bytes);
// No value for text that is not canonical padded base64.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

} // namespace orvella
