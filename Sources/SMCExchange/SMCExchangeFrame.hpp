// How one call of the 80-byte structure travels over a stream socket to the device and back.
//
//   request: [u32 selector][u32 input size][input bytes]
//   reply:   [i32 return code][u32 output size][output bytes]
//
// Both headers are little-endian. A successful call has return code 0 and exactly 80 output bytes; a
// transport that sees anything else (another code, another size, a short read, a closed socket) has
// failed the call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orvella::smc {

inline constexpr std::size_t exchangeHeaderSize = 8;
// Sizes above this end the connection: nothing that large is ever meant.
inline constexpr std::uint32_t maximumExchangeBytes = 4096;

// Return codes of the structure method besides success.
inline constexpr std::int32_t returnSuccess = 0;
inline constexpr std::int32_t returnBadArgument = static_cast<std::int32_t>(0xE00002C2u);
inline constexpr std::int32_t returnUnsupported = static_cast<std::int32_t>(0xE00002C7u);

using ExchangeHeaderBytes = std::array<std::uint8_t, exchangeHeaderSize>;

struct ExchangeRequestHeader {
    std::uint32_t selector = 0;
    std::uint32_t inputSize = 0;

    ExchangeHeaderBytes encoded() const;
    static ExchangeRequestHeader decode(std::span<const std::uint8_t, exchangeHeaderSize> bytes);
    friend bool operator==(const ExchangeRequestHeader&, const ExchangeRequestHeader&) = default;
};

struct ExchangeReplyHeader {
    std::int32_t returnCode = 0;
    std::uint32_t outputSize = 0;

    ExchangeHeaderBytes encoded() const;
    static ExchangeReplyHeader decode(std::span<const std::uint8_t, exchangeHeaderSize> bytes);
    friend bool operator==(const ExchangeReplyHeader&, const ExchangeReplyHeader&) = default;
};

} // namespace orvella::smc
