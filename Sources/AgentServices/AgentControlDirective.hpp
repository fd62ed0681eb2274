// What the runtime asks of the control lifecycle after each sampling pass and each accepted intent.
#pragma once

#include <AgentServices/AgentControlFrame.hpp>
#include <variant>

namespace orvella {

struct AgentControlDirective {
    // Control is wanted and allowed: take or keep a helper session and apply the frame.
    struct Apply {
        AgentControlFrame frame;
        friend bool operator==(const Apply&, const Apply&) = default;
    };
    // The machine may not be controlled now: fan control goes back to macOS if a session may exist.
    struct Ineligible {
        friend bool operator==(const Ineligible&, const Ineligible&) = default;
    };
    // The user's preference is macOS control.
    struct AppleSystem {
        friend bool operator==(const AppleSystem&, const AppleSystem&) = default;
    };

    using Value = std::variant<Apply, Ineligible, AppleSystem>;
    Value value;

    static AgentControlDirective apply(AgentControlFrame frame) { return {Apply{std::move(frame)}}; }
    static AgentControlDirective ineligible() { return {Ineligible{}}; }
    static AgentControlDirective appleSystem() { return {AppleSystem{}}; }

    friend bool operator==(const AgentControlDirective&, const AgentControlDirective&) = default;
};

} // namespace orvella
