// Encoding and decoding of the exchange headers.
#include <SMCExchange/SMCExchangeFrame.hpp>

namespace orvella::smc {

namespace {

// Request and reply headers share this layout: two 32-bit words, each least significant byte
// first, at bytes 0 to 3 and 4 to 7.
ExchangeHeaderBytes encodePair(std::uint32_t first, std::uint32_t second) {
    ExchangeHeaderBytes bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first >> (8 * i));
        bytes[4 + i] = static_cast<std::uint8_t>(second >> (8 * i));
    }
    return bytes;
}

std::uint32_t word(std::span<const std::uint8_t, exchangeHeaderSize> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    }
    return value;
}

} // namespace

ExchangeHeaderBytes ExchangeRequestHeader::encoded() const {
    return encodePair(selector, inputSize);
}

ExchangeRequestHeader ExchangeRequestHeader::decode(std::span<const std::uint8_t, exchangeHeaderSize> bytes) {
    return {word(bytes, 0), word(bytes, 4)};
}

ExchangeHeaderBytes ExchangeReplyHeader::encoded() const {
    // The signed return code travels as its bit pattern; returnBadArgument becomes C2 02 00 E0.
    return encodePair(static_cast<std::uint32_t>(returnCode), outputSize);
}

ExchangeReplyHeader ExchangeReplyHeader::decode(std::span<const std::uint8_t, exchangeHeaderSize> bytes) {
    // Converting the word back to a signed 32-bit value recovers negative codes such as
    // returnBadArgument from their bit pattern.
    return {static_cast<std::int32_t>(word(bytes, 0)), word(bytes, 4)};
}

} // namespace orvella::smc
