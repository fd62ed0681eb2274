// Stands between the agent runtime and the control loop: carries out each directive (apply a frame, give
// the fans back to macOS, or nothing), handles sleep, wake and termination, remembers whether a helper
// session may exist, and answers every operation with the projection the intent coordinator turns into
// the control state shown to the user. Never throws and writes no log.
//
// Like the loop it lives on a strand of its own and lets other operations in while it awaits the status
// provider or the loop; sleep, wake, termination and a declared connection loss set their flags before the
// first such await. Always held by a shared_ptr: an operation keeps the coordinator alive until it ends.
#pragma once

#include <AgentServices/AgentControlDirective.hpp>
#include <AgentServices/AgentControlLoop.hpp>
#include <AgentServices/AgentControlProjection.hpp>
#include <AgentServices/HelperProvisioningStatusProviding.hpp>
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/strand.hpp>
#include <memory>

namespace orvella {

class AgentControlLifecycleCoordinator
    : public std::enable_shared_from_this<AgentControlLifecycleCoordinator> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // All flags start false.
    static std::shared_ptr<AgentControlLifecycleCoordinator>
    make(asio::any_io_executor executor, std::shared_ptr<AgentControlLoop> loop,
         std::shared_ptr<HelperProvisioningStatusProviding> statusProvider);
    AgentControlLifecycleCoordinator(Passkey, asio::any_io_executor executor,
                                     std::shared_ptr<AgentControlLoop> loop,
                                     std::shared_ptr<HelperProvisioningStatusProviding> statusProvider);

    // The present projection; asks the helper nothing beyond the status provider's own query.
    asio::awaitable<AgentControlProjection> currentProjection();
    // Carries out a directive; while sleeping, only gives the fans back, and once terminating, nothing.
    asio::awaitable<AgentControlProjection> reconcile(AgentControlDirective directive);
    asio::awaitable<AgentControlProjection> prepareForSleep();
    asio::awaitable<AgentControlProjection> didWake();
    // Gives the fans back once; from then on reconcile only reads snapshots, for good.
    asio::awaitable<AgentControlProjection> prepareForTermination();
    // For a reported loss of the helper connection.
    asio::awaitable<AgentControlProjection> connectionInterrupted();

private:
    using KeepAlive = std::shared_ptr<AgentControlLifecycleCoordinator>;

    asio::awaitable<AgentControlProjection> currentProjectionOnStrand(KeepAlive self);
    asio::awaitable<AgentControlProjection> reconcileOnStrand(KeepAlive self,
                                                              AgentControlDirective directive);
    asio::awaitable<AgentControlProjection> prepareForSleepOnStrand(KeepAlive self);
    asio::awaitable<AgentControlProjection> didWakeOnStrand(KeepAlive self);
    asio::awaitable<AgentControlProjection> prepareForTerminationOnStrand(KeepAlive self);
    asio::awaitable<AgentControlProjection> connectionInterruptedOnStrand(KeepAlive self);

    asio::awaitable<AgentControlLoopSnapshot> apply(AgentControlFrame frame,
                                                    HelperProvisioningStatus helperStatus);
    asio::awaitable<AgentControlLoopSnapshot> restoreForAppleSystem();
    asio::awaitable<AgentControlLoopSnapshot> invalidateKnownSession();
    // A restore when a session may exist; otherwise only a snapshot, without any helper request.
    asio::awaitable<AgentControlLoopSnapshot> restoreIfSessionMayExist();
    void note(const AgentControlLoopSnapshot& snapshot);
    AgentControlProjection projection(HelperProvisioningStatus status,
                                      const AgentControlLoopSnapshot& snapshot) const;

    asio::strand<asio::any_io_executor> strand_;
    const std::shared_ptr<AgentControlLoop> loop_;
    const std::shared_ptr<HelperProvisioningStatusProviding> statusProvider_;
    // Touched only on strand_.
    // The helper may hold a session for this agent, so giving the fans back needs a helper request.
    bool sessionMayExist_ = false;
    // Set by sleep, wake, termination and a connection loss until an update reaches active again: no
    // confirmation is trusted meanwhile, and each frame first invalidates the loop's session.
    bool continuityLost_ = false;
    bool isSleeping_ = false;
    // Never cleared once set.
    bool isTerminating_ = false;
};

} // namespace orvella
