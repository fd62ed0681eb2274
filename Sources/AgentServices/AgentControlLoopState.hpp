// The control loop's whole situation.
#pragma once

#include <AgentServices/AgentControlLoopFailure.hpp>
#include <AgentServices/AgentControlSession.hpp>
#include <variant>

namespace orvella {

struct AgentControlLoopState {
    // A session is held.
    struct Session {
        AgentControlSession session;
        friend bool operator==(const Session&, const Session&) = default;
    };
    // Stopped after a failure that needs outside action.
    struct Faulted {
        AgentControlLoopFailure failure;
        friend bool operator==(const Faulted&, const Faulted&) = default;
    };
    // No session and nothing pending: the initial state.
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    // The connection or the helper's ownership of the session is in doubt: the next operation reconnects.
    struct ReconnectRequired {
        friend bool operator==(const ReconnectRequired&, const ReconnectRequired&) = default;
    };

    using Value = std::variant<Session, Faulted, Idle, ReconnectRequired>;
    Value value = Idle{};

    static AgentControlLoopState session(AgentControlSession session) {
        return {Session{std::move(session)}};
    }
    static AgentControlLoopState faulted(AgentControlLoopFailure failure) {
        return {Faulted{std::move(failure)}};
    }
    static AgentControlLoopState idle() { return {Idle{}}; }
    static AgentControlLoopState reconnectRequired() { return {ReconnectRequired{}}; }

    friend bool operator==(const AgentControlLoopState&, const AgentControlLoopState&) = default;
};

} // namespace orvella
