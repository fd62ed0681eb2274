// A 128-bit universally unique identifier: 16 bytes in the order of its textual form, parsed from and
// written as the 36-character "8-4-4-4-12" form (written upper-case), and drawn at random as version 4.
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

    // The nil identifier (all bits zero).
    constexpr UUID() = default;
    constexpr explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

    // The 36-character form, hexadecimal digits of either case; anything else yields no value.
    static std::optional<UUID> parse(std::string_view text);
    // A fresh random version-4 identifier from the kernel's random source.
    static UUID random();

    constexpr const Bytes& bytes() const { return bytes_; }
    // The 36-character form with upper-case hexadecimal digits.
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
