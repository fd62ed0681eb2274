// What one look at the active session's lease found.
#pragma once

#include <FanControlContracts/RestorationResult.hpp>
#include <variant>

namespace orvella {

struct DeadlinePollResult {
    // The lease had run out: the session was ended with this restoration.
    struct Expired {
        RestorationResult restoration;
        friend bool operator==(const Expired&, const Expired&) = default;
    };
    struct NoSession {
        friend bool operator==(const NoSession&, const NoSession&) = default;
    };
    struct Pending {
        friend bool operator==(const Pending&, const Pending&) = default;
    };
    // Asked from inside a running operation on the same thread.
    struct OperationInProgress {
        friend bool operator==(const OperationInProgress&, const OperationInProgress&) = default;
    };
    using Value = std::variant<Expired, NoSession, Pending, OperationInProgress>;

    static DeadlinePollResult expired(const RestorationResult& restoration) { return {Expired{restoration}}; }
    static DeadlinePollResult noSession() { return {NoSession{}}; }
    static DeadlinePollResult pending() { return {Pending{}}; }
    static DeadlinePollResult operationInProgress() { return {OperationInProgress{}}; }

    Value value;
    friend bool operator==(const DeadlinePollResult&, const DeadlinePollResult&) = default;
};

} // namespace orvella
