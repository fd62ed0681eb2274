// What the fan readings say about how many fans the machine has, checked against the count the fan
// controller reports.
#pragma once

#include <cstdint>
#include <variant>

namespace orvella {

struct FanTopologyObservation {
    // The machine has this many fans (1 to 10), confirmed or observed.
    struct Active {
        std::int64_t count = 0;
        friend bool operator==(const Active&, const Active&) = default;
    };
    // The controller reports no fans and none was seen.
    struct FanlessConfirmed {
        friend bool operator==(const FanlessConfirmed&, const FanlessConfirmed&) = default;
    };
    // The report and the observation disagree, or neither can be used.
    struct Ambiguous {
        friend bool operator==(const Ambiguous&, const Ambiguous&) = default;
    };

    using Case = std::variant<Active, FanlessConfirmed, Ambiguous>;

    Case value;

    static FanTopologyObservation active(std::int64_t count) { return {Active{count}}; }
    static FanTopologyObservation fanlessConfirmed() { return {FanlessConfirmed{}}; }
    static FanTopologyObservation ambiguous() { return {Ambiguous{}}; }

    friend bool operator==(const FanTopologyObservation&, const FanTopologyObservation&) = default;
};

} // namespace orvella
