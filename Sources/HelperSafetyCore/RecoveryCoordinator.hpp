// Pairs the fan adapter with the recovery journal and keeps the flag that says whether an override
// may be active.
#pragma once

#include <FanControlContracts/ControlUpdate.hpp>
#include <FanControlContracts/RestorationResult.hpp>
#include <HelperSafetyCore/FanControlHardwareAdapter.hpp>
#include <HelperSafetyCore/RecoveryJournal.hpp>
#include <memory>
#include <variant>

namespace orvella {

struct ControlApplicationOutcome {
    struct Applied {
        HardwareControlApplyResult result;
        friend bool operator==(const Applied&, const Applied&) = default;
    };
    struct Failed {
        ControlApplyFailureReason reason;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using Value = std::variant<Applied, Failed>;

    Value value;
    friend bool operator==(const ControlApplicationOutcome&, const ControlApplicationOutcome&) = default;
};

class RecoveryCoordinator {
public:
    // Reads the journal once: a possible override, or a journal that cannot be read, sets the flag.
    RecoveryCoordinator(std::shared_ptr<FanControlHardwareAdapter> adapter,
                        std::shared_ptr<RecoveryJournal> journal);

    // True from a journal mark until the system's ownership has been verified and recorded.
    bool overrideMayBeActive() const { return overrideMayBeActive_; }
    // The write-ahead mark before a session's first write: sets the flag once the journal holds it, and
    // passes the journal's error on.
    void markOverrideMayBeActive(const SessionID& sessionID);

    // Never throws; leaves the flag alone.
    ControlApplicationOutcome apply(NormalizedDemand demand);
    // Without a possible override nothing is touched; otherwise the adapter restores and verifies, and
    // only a verified restoration is recorded and clears the flag.
    RestorationResult restoreAppleOwnership();

private:
    std::shared_ptr<FanControlHardwareAdapter> adapter_;
    std::shared_ptr<RecoveryJournal> journal_;
    bool overrideMayBeActive_ = true;
};

} // namespace orvella
