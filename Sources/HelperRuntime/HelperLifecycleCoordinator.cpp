// Start-up and termination restores of the helper.
#include <HelperRuntime/HelperLifecycleCoordinator.hpp>
#include <mutex>

namespace orvella {

// Shares ownership of the machine with the other holders the helper gives it to.
HelperLifecycleCoordinator::HelperLifecycleCoordinator(std::shared_ptr<HelperSafetyStateMachine> machine)
    : machine_(std::move(machine)) {}

// Restores only when the machine's snapshot reports recoveryRequired; any other state answers
// ready without touching the hardware.
HelperStartupRecoveryResult HelperLifecycleCoordinator::prepareForStart() {
    if (machine_->snapshot().state != HelperSafetyState::recoveryRequired) {
        return HelperStartupRecoveryResult::ready();
    }
    // Without a session identifier, the request ends whatever session the machine holds.
    const auto result = machine_->restoreSystemControl(RestoreSystemControlRequest{});
    const auto* restored = std::get_if<RestoreSystemControlResult::Restored>(&result.value);
    // A rejection's reason is dropped; every rejection is reported as an adapterFailure fault.
    if (!restored) {
        return HelperStartupRecoveryResult::fault(RestorationFault::adapterFailure);
    }
    const auto& restoration = restored->restoration.value;
    if (std::holds_alternative<RestorationResult::NotRequired>(restoration)) {
        return HelperStartupRecoveryResult::ready();
    }
    if (std::holds_alternative<RestorationResult::AppleOwnershipVerified>(restoration)) {
        return HelperStartupRecoveryResult::restoredAppleOwnership();
    }
    if (std::holds_alternative<RestorationResult::AppleOwnershipVerifiedRecordPending>(restoration)) {
        return HelperStartupRecoveryResult::recoveryRecordPending();
    }
    // By elimination this is HardwareFault; std::get throws bad_variant_access if the variant
    // holds any other alternative.
    return HelperStartupRecoveryResult::fault(std::get<RestorationResult::HardwareFault>(restoration).fault);
}

RestoreSystemControlResult HelperLifecycleCoordinator::prepareForTermination() {
    {
        // Exclusive: every operation let in before has finished, and none is let in after.
        std::unique_lock lock{lock_};
        // A second or later call restores nothing and answers as if no restore were needed.
        if (terminationHandled_) {
            return RestoreSystemControlResult::restored(RestorationResult::notRequired());
        }
        terminationHandled_ = true;
    }
    // The restore runs after the lock is released. Any runUnlessTerminating call made from here on
    // sees the flag and returns false.
    return machine_->restoreSystemControl(RestoreSystemControlRequest{});
}

bool HelperLifecycleCoordinator::runUnlessTerminating(const std::function<void()>& operation) {
    // The lock is shared, so operations can run together, but the exclusive lock in
    // prepareForTermination waits until every one of them has finished.
    std::shared_lock lock{lock_};
    if (terminationHandled_) {
        return false;
    }
    // Runs while the shared lock is held, so the operation must not call prepareForTermination on
    // this thread, or it would wait on itself.
    operation();
    return true;
}

} // namespace orvella
