// The version of the app-agent protocol each envelope carries; peers are compatible when the major
// numbers agree.
#pragma once

#include <Platform/Coding/Decoder.hpp>
#include <Platform/Coding/Encoder.hpp>
#include <cstdint>

namespace orvella {

struct ProtocolVersion {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;

    static const ProtocolVersion current;

    // The minor number is carried but never compared: 4.0 and 4.9 speak to each other, 5.0 does not.
    bool isCompatible(const ProtocolVersion& other) const { return major == other.major; }

    friend bool operator==(const ProtocolVersion&, const ProtocolVersion&) = default;
};

inline constexpr ProtocolVersion ProtocolVersion::current{.major = 4, .minor = 0};

// {"major": integer, "minor": integer}, both required.
void encodeValue(CodingValue& out, const ProtocolVersion& version);
ProtocolVersion decodeValue(const Decoder& in, As<ProtocolVersion>);

} // namespace orvella
