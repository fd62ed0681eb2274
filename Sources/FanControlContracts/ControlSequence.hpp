// The number of a control update within a session; never 0, the first update carries 1.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

namespace orvella {

// Only ControlSequence::validating throws this. Equality and the hash below look at the case
// alone.
class ControlSequenceError : public std::exception {
public:
    enum Case : std::uint8_t { zeroIsInvalid };

    explicit ControlSequenceError(Case errorCase) : case_(errorCase) {}
    Case errorCase() const { return case_; }
    const char* what() const noexcept override;
    friend bool operator==(const ControlSequenceError& a, const ControlSequenceError& b) {
        return a.case_ == b.case_;
    }

private:
    Case case_;
};

// The constructor is private and there is no default constructor. Every value therefore comes from
// make or validating, and none holds 0.
class ControlSequence {
public:
    // No value for 0.
    static std::optional<ControlSequence> make(std::uint64_t rawValue);
    // Throws ControlSequenceError::zeroIsInvalid for 0; any other value is kept unchanged.
    static ControlSequence validating(std::uint64_t rawValue);

    constexpr std::uint64_t rawValue() const { return rawValue_; }

    // Both operators compare the raw number, so sequences order numerically: 2 sorts before 10.
    friend constexpr bool operator==(ControlSequence, ControlSequence) = default;
    friend constexpr auto operator<=>(ControlSequence, ControlSequence) = default;

private:
    // Stores the number unchecked; only the two factories call it, and only after their 0 test.
    constexpr explicit ControlSequence(std::uint64_t rawValue) : rawValue_(rawValue) {}
    std::uint64_t rawValue_;
};

} // namespace orvella

// Hashes the raw number, agreeing with ==, so sequences can key unordered containers.
template <> struct std::hash<orvella::ControlSequence> {
    std::size_t operator()(orvella::ControlSequence value) const noexcept {
        return std::hash<std::uint64_t>{}(value.rawValue());
    }
};
// Hashes the case converted to int, matching the case-only equality.
template <> struct std::hash<orvella::ControlSequenceError> {
    std::size_t operator()(const orvella::ControlSequenceError& error) const noexcept {
        return std::hash<int>{}(error.errorCase());
    }
};
