// Validation of the scalar contract values; nothing is ever clamped.
#include <FanControlContracts/ControlSequence.hpp>
#include <FanControlContracts/LeaseDuration.hpp>
#include <FanControlContracts/NormalizedDemand.hpp>
#include <algorithm>
#include <cmath>

namespace orvella {

// The text is fixed because zeroIsInvalid is the only case this error can hold.
const char* ControlSequenceError::what() const noexcept {
    return "control sequence 0 is invalid";
}

// make and validating apply the same test: make reports 0 as an empty optional for callers that
// branch on it, and validating throws for callers that treat 0 as a broken contract.
std::optional<ControlSequence> ControlSequence::make(std::uint64_t rawValue) {
    if (rawValue == 0) {
        return std::nullopt;
    }
    return ControlSequence{rawValue};
}

ControlSequence ControlSequence::validating(std::uint64_t rawValue) {
    if (rawValue == 0) {
        throw ControlSequenceError{ControlSequenceError::zeroIsInvalid};
    }
    return ControlSequence{rawValue};
}

const char* LeaseDurationError::what() const noexcept {
    return "lease duration 0 is invalid";
}

// Only 0 is refused, so a one-nanosecond lease is accepted as is.
std::optional<LeaseDuration> LeaseDuration::make(std::uint64_t nanoseconds) {
    if (nanoseconds == 0) {
        return std::nullopt;
    }
    return LeaseDuration{nanoseconds};
}

LeaseDuration LeaseDuration::validatingNanoseconds(std::uint64_t nanoseconds) {
    if (nanoseconds == 0) {
        throw LeaseDurationError{LeaseDurationError::zeroIsInvalid};
    }
    return LeaseDuration{nanoseconds};
}

const char* NormalizedDemandError::what() const noexcept {
    return "normalized demand is above 10000";
}

// 10000 itself is accepted. Anything from 10001 to 65535 gives no value instead of being clamped
// to maximum.
std::optional<NormalizedDemand> NormalizedDemand::make(std::uint16_t rawValue) {
    if (rawValue > maximumRawValue) {
        return std::nullopt;
    }
    return NormalizedDemand{rawValue};
}

NormalizedDemand NormalizedDemand::validating(std::uint16_t rawValue) {
    if (rawValue > maximumRawValue) {
        throw NormalizedDemandError{NormalizedDemandError::outOfRange, rawValue};
    }
    return NormalizedDemand{rawValue};
}

NormalizedDemand normalizedDemandFromFraction(double fraction) {
    // NaN and both infinities fail isfinite, and 0, -0.0 and negatives fail the second test. So
    // +infinity yields zero, not maximum.
    if (!std::isfinite(fraction) || !(fraction > 0.0)) {
        return NormalizedDemand::zero;
    }
    // std::round rounds halves away from zero (0.00025 gives 3, not the even 2).
    const double scaled = std::round(std::min(fraction, 1.0) * NormalizedDemand::maximumRawValue);
    // After min(fraction, 1.0), scaled is at most 10000, so validating cannot throw here. For
    // example, 1.7 gives 10000, 0.25 gives 2500, and 0.00004 gives 0.4, which rounds to 0.
    return NormalizedDemand::validating(static_cast<std::uint16_t>(scaled));
}

} // namespace orvella
