// Decoding of the fan controller's fixed-point, integer and float encodings.
#include <CSystemBridge/SMCValueDecoding.hpp>
#include <SMCExchange/SMCCallStructure.hpp>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace orvella::bridge {

namespace {

// Builds a value from the first `width` bytes, most significant first. The caller must have
// checked that `width` bytes are available, and `width` must not exceed 4.
std::uint32_t bigEndian(std::span<const std::uint8_t> data, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < width; ++index) {
        value = (value << 8) | data[index];
    }
    return value;
}

std::optional<float> plausibleFloat(std::array<std::uint8_t, 4> bytes) {
    const float value = std::bit_cast<float>(bytes);
    if (std::isfinite(value) && std::fabs(value) < 100000.0f) {
        return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<double> decodeSMCValue(std::uint32_t dataType, std::span<const std::uint8_t> data,
                                     std::uint32_t size) {
    // The smaller of the declared size and the span length, so a declared size larger than the
    // buffer never leads to reads past its end.
    const std::size_t available = std::min<std::size_t>(size, data.size());
    const auto needs = [&](std::size_t bytes) { return available >= bytes; };
    using smc::fourCharCode;
    switch (dataType) {
    case fourCharCode("sp78"):
        if (!needs(2)) {
            return std::nullopt;
        }
        // Signed 16 bits with eight fraction bits: bytes 0x1A 0x80 give 6784 / 256 = 26.5, and a
        // leading byte of 0x80 or above gives a negative value.
        return static_cast<double>(static_cast<std::int16_t>(bigEndian(data, 2))) / 256.0;
    case fourCharCode("fpe2"):
    case fourCharCode("fp2e"): // the same scale as fpe2
        if (!needs(2)) {
            return std::nullopt;
        }
        // Unsigned 16 bits with two fraction bits: bytes 0x0F 0xA0 give 4000 / 4 = 1000.0.
        return static_cast<double>(bigEndian(data, 2)) / 4.0;
    case fourCharCode("ui8 "):
        if (!needs(1)) {
            return std::nullopt;
        }
        return static_cast<double>(data[0]);
    case fourCharCode("ui16"):
        if (!needs(2)) {
            return std::nullopt;
        }
        return static_cast<double>(bigEndian(data, 2));
    case fourCharCode("ui32"):
        if (!needs(4)) {
            return std::nullopt;
        }
        return static_cast<double>(bigEndian(data, 4));
    case fourCharCode("flt "):
    case 0x666C7400u: { // "flt" and a NUL
        if (!needs(4)) {
            return std::nullopt;
        }
        // The controller writes floats in its own (little-endian) order; some keys of older machines
        // carry them big-endian, which then reads as nonsense the other way round.
        std::array<std::uint8_t, 4> bytes{data[0], data[1], data[2], data[3]};
        // Reorders the bytes on a big-endian host, so bit_cast always interprets them in the
        // controller's little-endian layout.
        if (std::endian::native == std::endian::big) {
            std::reverse(bytes.begin(), bytes.end());
        }
        // Little-endian is tried first. A value that is finite and below 100000 in magnitude
        // either way round is always taken as little-endian.
        if (const auto little = plausibleFloat(bytes)) {
            return *little;
        }
        std::reverse(bytes.begin(), bytes.end());
        if (const auto big = plausibleFloat(bytes)) {
            return *big;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace orvella::bridge
