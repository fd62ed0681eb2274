// The fan controller's fixed 80-byte call structure: one layout for the device and for every transport.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvella::smc {

// Offsets of the fields that carry meaning; every other byte is zero in a request and ignored in a reply.
// Multi-byte fields are little-endian (the native order of the only architecture that speaks it).
inline constexpr std::size_t callStructureSize = 80;
inline constexpr std::size_t keyOffset = 0;
inline constexpr std::size_t dataSizeOffset = 28;
inline constexpr std::size_t dataTypeOffset = 32;
inline constexpr std::size_t attributesOffset = 36;
inline constexpr std::size_t resultOffset = 40;
inline constexpr std::size_t commandOffset = 42;
inline constexpr std::size_t dataOffset = 48;
inline constexpr std::size_t dataCapacity = 32;

// The structure method that carries the call.
inline constexpr std::uint32_t callStructMethodSelector = 2;

// Command bytes.
inline constexpr std::uint8_t readCommand = 5;
inline constexpr std::uint8_t writeCommand = 6;
inline constexpr std::uint8_t keyInformationCommand = 9;

using CallBytes = std::array<std::uint8_t, callStructureSize>;

struct SMCCallStructure {
    std::uint32_t key = 0; // four characters, the first in the most significant byte
    std::uint32_t dataSize = 0;
    std::uint32_t dataType = 0; // four characters, like the key
    std::uint8_t attributes = 0;
    std::uint8_t result = 0; // firmware result byte of a reply; 0 is success
    std::uint8_t command = 0;
    std::array<std::uint8_t, dataCapacity> data{};

    CallBytes encoded() const;
    // Reads the meaningful fields; the unused bytes are not looked at.
    static SMCCallStructure decode(std::span<const std::uint8_t, callStructureSize> bytes);

    friend bool operator==(const SMCCallStructure&, const SMCCallStructure&) = default;
};

// "FNum" -> 0x464E756D. Texts other than four characters give 0.
constexpr std::uint32_t fourCharCode(std::string_view text) {
    if (text.size() != 4) {
        return 0;
    }
    std::uint32_t code = 0;
    for (const char character : text) {
        code = (code << 8) | static_cast<unsigned char>(character);
    }
    return code;
}

// 0x464E756D -> "FNum"; bytes are taken as they are, so a code with a zero byte keeps it.
std::string fourCharText(std::uint32_t code);

} // namespace orvella::smc
