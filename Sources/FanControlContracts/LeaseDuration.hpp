// The length of a lease, requested or granted, in nanoseconds of monotonic time; never 0.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

namespace orvella {

// Only LeaseDuration::validatingNanoseconds throws this. Comparison and hashing use the case
// alone.
class LeaseDurationError : public std::exception {
public:
    enum Case : std::uint8_t { zeroIsInvalid };

    explicit LeaseDurationError(Case errorCase) : case_(errorCase) {}
    Case errorCase() const { return case_; }
    const char* what() const noexcept override;
    friend bool operator==(const LeaseDurationError& a, const LeaseDurationError& b) {
        return a.case_ == b.case_;
    }

private:
    Case case_;
};

// The constructor is private, so values exist only through make or validatingNanoseconds. Any
// LeaseDuration held is therefore at least one nanosecond.
class LeaseDuration {
public:
    // No value for 0.
    static std::optional<LeaseDuration> make(std::uint64_t nanoseconds);
    // Throws LeaseDurationError::zeroIsInvalid for 0; any other value is kept unchanged.
    static LeaseDuration validatingNanoseconds(std::uint64_t nanoseconds);

    constexpr std::uint64_t rawValue() const { return rawValue_; }

    // Both operators compare nanosecond counts, so a longer lease compares greater.
    friend constexpr bool operator==(LeaseDuration, LeaseDuration) = default;
    friend constexpr auto operator<=>(LeaseDuration, LeaseDuration) = default;

private:
    // Takes the count unchecked; only the two factories call it, after their 0 test.
    constexpr explicit LeaseDuration(std::uint64_t rawValue) : rawValue_(rawValue) {}
    std::uint64_t rawValue_;
};

} // namespace orvella

// Hashes the nanosecond count, agreeing with ==.
template <> struct std::hash<orvella::LeaseDuration> {
    std::size_t operator()(orvella::LeaseDuration value) const noexcept {
        return std::hash<std::uint64_t>{}(value.rawValue());
    }
};
template <> struct std::hash<orvella::LeaseDurationError> {
    std::size_t operator()(const orvella::LeaseDurationError& error) const noexcept {
        return std::hash<int>{}(error.errorCase());
    }
};
