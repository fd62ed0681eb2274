// The numeric value of a fan-controller reply's data bytes, by the key's data type.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace orvella::bridge {

// "sp78", "fpe2", "fp2e", "ui8 ", "ui16", "ui32", "flt " (or "flt" and a NUL); `size` is the key's data
// size, of which the first bytes of `data` hold the value (big-endian, except floats: see the source).
// None for another type, too few bytes, or a float that reads as nothing plausible either way round.
std::optional<double> decodeSMCValue(std::uint32_t dataType, std::span<const std::uint8_t> data,
                                     std::uint32_t size);

} // namespace orvella::bridge
