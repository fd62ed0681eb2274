// Limits and comparison shared by the records' lists of reason codes and other short texts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace orvella::cooling_codes {

inline constexpr std::size_t maximumCodeLength = 120;
inline constexpr std::size_t maximumCodeCount = 16;

// The first `maximumCount` entries, each cut to its first `maximumCharacters` characters.
std::vector<std::string> limitedList(std::vector<std::string> entries, std::size_t maximumCount,
                                     std::size_t maximumCharacters);

// Each code cut to its first 120 characters, then only the first 16 codes.
std::vector<std::string> limited(std::vector<std::string> codes);

// Same length and canonically equal strings at each position.
bool listsEqual(const std::vector<std::string>& a, const std::vector<std::string>& b);

// A demand as the cooling records keep it: non-finite becomes absent, 0 or less (also -0) becomes 0,
// above 1 becomes 1.
std::optional<double> limitedOptionalDemand(std::optional<double> demand);

} // namespace orvella::cooling_codes
