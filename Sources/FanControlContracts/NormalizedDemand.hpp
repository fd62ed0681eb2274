// Fan demand in fixed point: raw value / 10000 is the demanded fraction of the fans' range.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

namespace orvella {

class NormalizedDemandError : public std::exception {
public:
    enum Case : std::uint8_t { outOfRange };

    NormalizedDemandError(Case errorCase, std::uint16_t rawValue) : case_(errorCase), rawValue_(rawValue) {}
    Case errorCase() const { return case_; }
    // The raw value that was offered.
    std::uint16_t rawValue() const { return rawValue_; }
    const char* what() const noexcept override;
    friend bool operator==(const NormalizedDemandError& a, const NormalizedDemandError& b) {
        return a.case_ == b.case_ && a.rawValue_ == b.rawValue_;
    }

private:
    Case case_;
    std::uint16_t rawValue_;
};

class NormalizedDemand {
public:
    static constexpr std::uint16_t maximumRawValue = 10000;
    static const NormalizedDemand zero;
    static const NormalizedDemand maximum;

    // No value above 10000; nothing is clamped.
    static std::optional<NormalizedDemand> make(std::uint16_t rawValue);
    // Throws NormalizedDemandError::outOfRange carrying the raw value when it exceeds 10000.
    static NormalizedDemand validating(std::uint16_t rawValue);

    constexpr std::uint16_t rawValue() const { return rawValue_; }

    friend constexpr bool operator==(NormalizedDemand, NormalizedDemand) = default;
    friend constexpr auto operator<=>(NormalizedDemand, NormalizedDemand) = default;

private:
    constexpr explicit NormalizedDemand(std::uint16_t rawValue) : rawValue_(rawValue) {}
    std::uint16_t rawValue_;
};

inline constexpr NormalizedDemand NormalizedDemand::zero{0};
inline constexpr NormalizedDemand NormalizedDemand::maximum{NormalizedDemand::maximumRawValue};

// The agent's conversion of a demanded fraction: 0 when the fraction is not finite or not above 0,
// otherwise min(fraction, 1) x 10000 rounded to nearest with halves away from zero.
NormalizedDemand normalizedDemandFromFraction(double fraction);

} // namespace orvella

template <> struct std::hash<orvella::NormalizedDemand> {
    std::size_t operator()(orvella::NormalizedDemand value) const noexcept {
        return std::hash<std::uint16_t>{}(value.rawValue());
    }
};
