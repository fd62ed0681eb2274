// Turns sleep, wake and the first termination signal into work on the runtime, all of it (and the start of
// monitoring) through one serial scheduler, so that none of it overlaps and it runs in arrival order. The
// first SIGTERM or SIGINT shuts the runtime down and then ends the process.
#pragma once

#include <AgentRuntime/AgentLifecycleInterfaces.hpp>
#include <memory>
#include <mutex>
#include <optional>

namespace orvella {

class AgentLifecycleEventCoordinator : public std::enable_shared_from_this<AgentLifecycleEventCoordinator> {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    // Throws std::invalid_argument for a missing collaborator.
    static std::shared_ptr<AgentLifecycleEventCoordinator>
    make(std::shared_ptr<AgentLifecycleRuntime> runtime, std::shared_ptr<AgentPowerEventSourcing> powerSource,
         std::shared_ptr<AgentTerminationEventSourcing> terminationSource,
         std::shared_ptr<AgentLifecycleTaskScheduling> scheduler,
         std::shared_ptr<AgentProcessTerminating> processTerminator);
    AgentLifecycleEventCoordinator(Passkey, std::shared_ptr<AgentLifecycleRuntime> runtime,
                                   std::shared_ptr<AgentPowerEventSourcing> powerSource,
                                   std::shared_ptr<AgentTerminationEventSourcing> terminationSource,
                                   std::shared_ptr<AgentLifecycleTaskScheduling> scheduler,
                                   std::shared_ptr<AgentProcessTerminating> processTerminator);

    // Installs the power and termination sources and schedules the start of monitoring, which happens
    // whether or not the power source could start. Runs once: a later call answers the first status and
    // installs nothing.
    AgentLifecycleStartupStatus start();

private:
    void receive(AgentPowerEvent event);
    void receiveTermination(int signalNumber);

    const std::shared_ptr<AgentLifecycleRuntime> runtime_;
    const std::shared_ptr<AgentPowerEventSourcing> powerSource_;
    const std::shared_ptr<AgentTerminationEventSourcing> terminationSource_;
    const std::shared_ptr<AgentLifecycleTaskScheduling> scheduler_;
    const std::shared_ptr<AgentProcessTerminating> processTerminator_;
    std::mutex lock_;
    // Guarded by lock_.
    std::optional<AgentLifecycleStartupStatus> startupStatus_;
    bool terminationScheduled_ = false;
};

} // namespace orvella
