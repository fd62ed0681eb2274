// The one conversion of a displayed double to a whole number: rounded by a stated rule and range-checked,
// so that no value ever reaches an out-of-range conversion.
#pragma once

#include <cstdint>
#include <optional>

namespace orvella {

enum class TieRounding {
    toEven,       // 72.5 gives 72, 73.5 gives 74
    awayFromZero, // 2500.5 gives 2501, -0.5 gives -1
};

// The nearest whole number, halves by the rule; nothing for NaN, infinities and values whose rounding lies
// outside the signed 64-bit range (below -2^63 or from 2^63 on). The result never depends on the
// floating-point environment's rounding mode.
std::optional<std::int64_t> wholeNumber(double value, TieRounding ties);

} // namespace orvella
