// The safety engine's port to durable storage of the recovery fact.
#pragma once

#include <FanControlContracts/ContractIdentifiers.hpp>
#include <HelperSafetyCore/RecoveryJournalState.hpp>

namespace orvella {

// Every operation throws on failure; a mark that returns has reached stable storage.
class RecoveryJournal {
public:
    virtual ~RecoveryJournal() = default;

    virtual RecoveryJournalState loadState() = 0;
    virtual void markOverrideMayBeActive(const SessionID& sessionID) = 0;
    virtual void markAppleOwnershipVerified() = 0;
};

} // namespace orvella
