// How start-up recovery left the fans: nothing to do, handed back, handed back but not recorded, or not.
#pragma once

#include <FanControlContracts/RestorationResult.hpp>
#include <string>
#include <variant>

namespace orvella {

struct HelperStartupRecoveryResult {
    struct Fault {
        RestorationFault fault;
        friend bool operator==(const Fault&, const Fault&) = default;
    };
    struct Ready {
        friend bool operator==(const Ready&, const Ready&) = default;
    };
    struct RestoredAppleOwnership {
        friend bool operator==(const RestoredAppleOwnership&, const RestoredAppleOwnership&) = default;
    };
    struct RecoveryRecordPending {
        friend bool operator==(const RecoveryRecordPending&, const RecoveryRecordPending&) = default;
    };
    using Value = std::variant<Fault, Ready, RestoredAppleOwnership, RecoveryRecordPending>;

    static HelperStartupRecoveryResult fault(RestorationFault fault) { return {Fault{fault}}; }
    static HelperStartupRecoveryResult ready() { return {Ready{}}; }
    static HelperStartupRecoveryResult restoredAppleOwnership() { return {RestoredAppleOwnership{}}; }
    static HelperStartupRecoveryResult recoveryRecordPending() { return {RecoveryRecordPending{}}; }

    // "recovery_fault_<fault case>", "ready", "restored_apple_ownership" or "recovery_record_pending".
    std::string logCode() const;
    // Ready and restored: the system owns the fans and says so in the journal.
    bool leftAppleOwned() const;

    Value value;
    friend bool operator==(const HelperStartupRecoveryResult&, const HelperStartupRecoveryResult&) = default;
};

} // namespace orvella
