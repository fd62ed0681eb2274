// The helper's one persistent fact: an override may still be active, or the system owns the fans.
#pragma once

#include <FanControlContracts/ContractIdentifiers.hpp>
#include <variant>

namespace orvella {

struct RecoveryJournalState {
    struct OverrideMayBeActive {
        SessionID sessionID;
        friend bool operator==(const OverrideMayBeActive&, const OverrideMayBeActive&) = default;
    };
    struct AppleOwnershipVerified {
        friend bool operator==(const AppleOwnershipVerified&, const AppleOwnershipVerified&) = default;
    };
    using Value = std::variant<OverrideMayBeActive, AppleOwnershipVerified>;

    static RecoveryJournalState overrideMayBeActive(const SessionID& sessionID) {
        return {OverrideMayBeActive{sessionID}};
    }
    static RecoveryJournalState appleOwnershipVerified() { return {AppleOwnershipVerified{}}; }

    Value value;
    friend bool operator==(const RecoveryJournalState&, const RecoveryJournalState&) = default;
};

} // namespace orvella
