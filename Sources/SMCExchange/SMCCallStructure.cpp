// Encoding and decoding of the 80-byte call structure.
#include <SMCExchange/SMCCallStructure.hpp>

namespace orvella::smc {

namespace {

// Stores four bytes at offset, least significant first: 0x464E756D becomes 6D 75 4E 46. The caller
// keeps offset + 4 within the 80 bytes.
void putU32(CallBytes& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The inverse of putU32: bytes 6D 75 4E 46 give back 0x464E756D.
std::uint32_t getU32(std::span<const std::uint8_t, callStructureSize> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    }
    return value;
}

} // namespace

CallBytes SMCCallStructure::encoded() const {
    // Value-initialised, so every byte outside the named fields stays zero in a request.
    CallBytes bytes{};
    putU32(bytes, keyOffset, key);
    putU32(bytes, dataSizeOffset, dataSize);
    putU32(bytes, dataTypeOffset, dataType);
    bytes[attributesOffset] = attributes;
    bytes[resultOffset] = result;
    bytes[commandOffset] = command;
    // Copies all 32 data bytes whatever dataSize says.
    for (std::size_t i = 0; i < dataCapacity; ++i) {
        bytes[dataOffset + i] = data[i];
    }
    return bytes;
}

SMCCallStructure SMCCallStructure::decode(std::span<const std::uint8_t, callStructureSize> bytes) {
    SMCCallStructure call;
    call.key = getU32(bytes, keyOffset);
    call.dataSize = getU32(bytes, dataSizeOffset);
    call.dataType = getU32(bytes, dataTypeOffset);
    call.attributes = bytes[attributesOffset];
    call.result = bytes[resultOffset];
    call.command = bytes[commandOffset];
    for (std::size_t i = 0; i < dataCapacity; ++i) {
        call.data[i] = bytes[dataOffset + i];
    }
    return call;
}

// Most significant byte first, mirroring fourCharCode, so the text reads in order even though the
// structure stores the code little-endian.
std::string fourCharText(std::uint32_t code) {
    std::string text(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        text[i] = static_cast<char>(code >> (8 * (3 - i)));
    }
    return text;
}

} // namespace orvella::smc
