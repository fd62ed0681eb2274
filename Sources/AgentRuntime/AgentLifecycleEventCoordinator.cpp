// Start-up, power events and termination, in one serial order.
#include <AgentRuntime/AgentLifecycleEventCoordinator.hpp>
#include <stdexcept>
#include <utility>

namespace orvella {
namespace {

// The operations are plain coroutines over their own copies of what they use, so that nothing they
// refer to goes away while they wait.
asio::awaitable<void> startMonitoring(std::shared_ptr<AgentLifecycleRuntime> runtime,
                                      AgentLifecycleStartupStatus status) {
    // Availability is reported before monitoring starts, so the runtime's flag is set before its
    // first sampling pass runs.
    if (status == AgentLifecycleStartupStatus::ready) {
        co_await runtime->powerEventMonitoringStarted();
    } else {
        co_await runtime->powerEventMonitoringUnavailable();
    }
    co_await runtime->startForLifecycle();
}

// Any event other than willSleep is handled as a wake.
asio::awaitable<void> powerEvent(std::shared_ptr<AgentLifecycleRuntime> runtime, AgentPowerEvent event) {
    if (event == AgentPowerEvent::willSleep) {
        co_await runtime->prepareForSleep();
    } else {
        co_await runtime->didWake();
    }
}

// The process is ended only after the runtime's shutdown has finished on its strand.
asio::awaitable<void> terminate(std::shared_ptr<AgentLifecycleRuntime> runtime,
                                std::shared_ptr<AgentProcessTerminating> terminator) {
    co_await runtime->shutdown();
    terminator->terminateProcess();
}

} // namespace

std::shared_ptr<AgentLifecycleEventCoordinator>
AgentLifecycleEventCoordinator::make(std::shared_ptr<AgentLifecycleRuntime> runtime,
                                     std::shared_ptr<AgentPowerEventSourcing> powerSource,
                                     std::shared_ptr<AgentTerminationEventSourcing> terminationSource,
                                     std::shared_ptr<AgentLifecycleTaskScheduling> scheduler,
                                     std::shared_ptr<AgentProcessTerminating> processTerminator) {
    // All five collaborators are checked before construction. The Passkey forces construction
    // through make, so the coordinator is always shared-owned, which weak_from_this in start
    // relies on.
    if (!runtime || !powerSource || !terminationSource || !scheduler || !processTerminator) {
        throw std::invalid_argument("the agent's lifecycle needs every collaborator");
    }
    return std::make_shared<AgentLifecycleEventCoordinator>(
        Passkey{}, std::move(runtime), std::move(powerSource), std::move(terminationSource),
        std::move(scheduler), std::move(processTerminator));
}

AgentLifecycleEventCoordinator::AgentLifecycleEventCoordinator(
    Passkey, std::shared_ptr<AgentLifecycleRuntime> runtime,
    std::shared_ptr<AgentPowerEventSourcing> powerSource,
    std::shared_ptr<AgentTerminationEventSourcing> terminationSource,
    std::shared_ptr<AgentLifecycleTaskScheduling> scheduler,
    std::shared_ptr<AgentProcessTerminating> processTerminator)
    : runtime_(std::move(runtime)), powerSource_(std::move(powerSource)),
      terminationSource_(std::move(terminationSource)), scheduler_(std::move(scheduler)),
      processTerminator_(std::move(processTerminator)) {}

// A repeated call returns the stored status and installs nothing a second time.
AgentLifecycleStartupStatus AgentLifecycleEventCoordinator::start() {
    {
        std::lock_guard guard{lock_};
        if (startupStatus_) {
            return *startupStatus_;
        }
    }
    // The handlers hold the coordinator weakly: once it is gone, events are dropped.
    const std::weak_ptr<AgentLifecycleEventCoordinator> weak = weak_from_this();
    // The status stays ready unless the power source's start throws. Any exception becomes
    // powerEventsUnavailable, and the termination source is installed either way.
    AgentLifecycleStartupStatus status = AgentLifecycleStartupStatus::ready;
    try {
        powerSource_->start([weak](AgentPowerEvent event) {
            if (const auto self = weak.lock()) {
                self->receive(event);
            }
        });
    } catch (...) {
        status = AgentLifecycleStartupStatus::powerEventsUnavailable;
    }
    terminationSource_->start([weak](int signalNumber) {
        if (const auto self = weak.lock()) {
            self->receiveTermination(signalNumber);
        }
    });
    {
        std::lock_guard guard{lock_};
        // The status is recorded only after both sources are installed; later calls to start
        // answer it.
        startupStatus_ = status;
    }
    // The operation captures runtime and status by value, so it does not depend on the coordinator
    // still existing when it runs.
    scheduler_->schedule([runtime = runtime_, status] { return startMonitoring(runtime, status); });
    return status;
}

// Runtime and event are copied into the operation. Each event becomes its own operation queued
// behind earlier ones on the serial scheduler.
void AgentLifecycleEventCoordinator::receive(AgentPowerEvent event) {
    // Never dropped nor merged: each event runs its own handler, in order.
    scheduler_->schedule([runtime = runtime_, event] { return powerEvent(runtime, event); });
}

// The signal number is ignored. The exchange returns the flag's previous value, so only the first
// SIGTERM or SIGINT schedules termination, and any later signal returns here.
void AgentLifecycleEventCoordinator::receiveTermination(int) {
    {
        std::lock_guard guard{lock_};
        if (std::exchange(terminationScheduled_, true)) {
            return;
        }
    }
    // Whatever is scheduled after this never runs: the process ends at its end.
    scheduler_->schedule(
        [runtime = runtime_, terminator = processTerminator_] { return terminate(runtime, terminator); });
}

} // namespace orvella
