// What one look at an outstanding restoration did: nothing, waited out its pause, or tried again.
#pragma once

#include <FanControlContracts/RestorationResult.hpp>
#include <cstdint>
#include <variant>

namespace orvella {

struct RestorationRetryResult {
    // The system owns the fans, or a session is active: nothing to retry.
    struct NotNeeded {
        friend bool operator==(const NotNeeded&, const NotNeeded&) = default;
    };
    // A restoration is outstanding and its pause has not passed yet.
    struct Waiting {
        friend bool operator==(const Waiting&, const Waiting&) = default;
    };
    // The attempt failed again; the next one follows after the pause given.
    struct Failed {
        RestorationResult restoration;
        std::uint32_t attempt;
        std::uint64_t nextPauseNanoseconds;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    // The attempt verified and recorded the system's ownership.
    struct Completed {
        RestorationResult restoration;
        std::uint32_t attempt;
        friend bool operator==(const Completed&, const Completed&) = default;
    };
    struct OperationInProgress {
        friend bool operator==(const OperationInProgress&, const OperationInProgress&) = default;
    };
    using Value = std::variant<NotNeeded, Waiting, Failed, Completed, OperationInProgress>;

    Value value;
    friend bool operator==(const RestorationRetryResult&, const RestorationRetryResult&) = default;
};

} // namespace orvella
