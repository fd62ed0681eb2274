// Start-up recovery before the helper listens, and the one restoration when it is told to stop.
#pragma once

#include <FanControlContracts/SystemControlRestoration.hpp>
#include <HelperRuntime/HelperStartupRecoveryResult.hpp>
#include <HelperSafetyCore/HelperSafetyStateMachine.hpp>
#include <functional>
#include <memory>
#include <shared_mutex>

namespace orvella {

class HelperLifecycleCoordinator {
public:
    explicit HelperLifecycleCoordinator(std::shared_ptr<HelperSafetyStateMachine> machine);

    // Hands the fans back to the system when the journal says an earlier run may have left them
    // overridden; otherwise touches nothing.
    HelperStartupRecoveryResult prepareForStart();

    // The termination restore: only the first call restores (whichever thread makes it); later calls
    // answer restored(notRequired). It waits for a running engine operation, and for a call that
    // runUnlessTerminating let in, to finish first.
    RestoreSystemControlResult prepareForTermination();

    // Runs the operation unless the termination restore has begun, so that nothing queued behind it
    // can take the fans again; answers whether it ran.
    bool runUnlessTerminating(const std::function<void()>& operation);

private:
    std::shared_ptr<HelperSafetyStateMachine> machine_;
    std::shared_mutex lock_;
    bool terminationHandled_ = false;
};

} // namespace orvella
