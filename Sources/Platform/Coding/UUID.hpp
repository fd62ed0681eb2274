// A 128-bit universally unique identifier, written as 36 hyphenated hexadecimal characters.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvella {

class UUID {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil identifier (all zero).
    constexpr UUID() = default;
    constexpr explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

    // A random (version 4) identifier from the kernel's random source.
    static UUID random();
    // The 8-4-4-4-12 hexadecimal form, either letter case; anything else gives no value.
    static std::optional<UUID> parse(std::string_view text);

    const Bytes& bytes() const { return bytes_; }
    // The 36-character form with upper-case letters.
    std::string uuidString() const;

    friend constexpr bool operator==(const UUID&, const UUID&) = default;
    friend constexpr auto operator<=>(const UUID&, const UUID&) = default;

private:
    Bytes bytes_{};
};

} // namespace orvella

template <> struct std::hash<orvella::UUID> {
    std::size_t operator()(const orvella::UUID& uuid) const noexcept;
};
