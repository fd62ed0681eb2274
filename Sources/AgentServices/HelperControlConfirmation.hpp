// The helper's proof that it applied a frame, which the agent trusts only for the preference revision and
// demand it was applied for and only within the lease.
#pragma once

#include <FanControlContracts/ContractIdentifiers.hpp>
#include <FanControlContracts/ControlUpdate.hpp>
#include <RuntimePrimitives/MonotonicInstant.hpp>
#include <cstdint>
#include <optional>

namespace orvella {

struct HelperControlConfirmation {
    // The helper confirms a fan response before it answers; the loop records no other outcome.
    enum class TachometerVerification : std::uint8_t { verified };

    SessionID sessionID;
    std::uint64_t preferenceRevision;
    ControlApplicationReceipt receipt;
    // The renewed lease deadline computed when the receipt was accepted.
    MonotonicInstant leaseDeadline;
    TachometerVerification tachometerVerification = TachometerVerification::verified;

    // True when the confirmation is for this revision, `at` is before its lease deadline, and the receipt's
    // demand is the fixed-point form of the evaluated demand (which must be present and finite). Sequence,
    // kind, session and verification take no part.
    bool confirms(std::uint64_t currentPreferenceRevision, std::optional<double> evaluatedDemand,
                  MonotonicInstant at) const;

    friend bool operator==(const HelperControlConfirmation&, const HelperControlConfirmation&) = default;
};

} // namespace orvella
