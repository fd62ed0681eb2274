// The seams of the agent's lifecycle: the events it reacts to (sleep, wake, termination), where they come
// from, how their work is ordered, what it runs on the runtime, and how the process ends.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <functional>

namespace orvella {

enum class AgentPowerEvent {
    willSleep,
    didWake,
};

enum class AgentLifecycleStartupStatus {
    ready,
    // Sleep and wake notifications could not be installed: the agent monitors, but takes no fan control.
    powerEventsUnavailable,
};

// What the lifecycle asks of the runtime; each operation runs on the runtime's own strand.
class AgentLifecycleRuntime {
public:
    virtual ~AgentLifecycleRuntime() = default;

    virtual asio::awaitable<void> prepareForSleep() = 0;
    virtual asio::awaitable<void> didWake() = 0;
    virtual asio::awaitable<void> powerEventMonitoringStarted() = 0;
    virtual asio::awaitable<void> startForLifecycle() = 0;
    virtual asio::awaitable<void> shutdown() = 0;
    virtual asio::awaitable<void> powerEventMonitoringUnavailable() = 0;
};

// The system's sleep and wake notifications.
class AgentPowerEventSourcing {
public:
    using Handler = std::function<void(AgentPowerEvent)>;

    virtual ~AgentPowerEventSourcing() = default;
    // Delivers every event to the handler, which may be called on any thread and must return at once.
    // Throws when the notifications cannot be installed.
    virtual void start(Handler handler) = 0;
    // No event reaches the handler once this returns.
    virtual void stop() = 0;
};

// The requests to terminate (SIGTERM, SIGINT).
class AgentTerminationEventSourcing {
public:
    // Takes the signal's number.
    using Handler = std::function<void(int)>;

    virtual ~AgentTerminationEventSourcing() = default;
    // The handler may be called on any thread and must return at once; a second start does nothing.
    virtual void start(Handler handler) = 0;
    // Stops delivering; the agent itself never calls it.
    virtual void stop() = 0;
};

// Runs lifecycle work one operation at a time.
class AgentLifecycleTaskScheduling {
public:
    using Operation = std::function<asio::awaitable<void>()>;

    virtual ~AgentLifecycleTaskScheduling() = default;
    // Callable from any thread.
    virtual void schedule(Operation operation) = 0;
};

class AgentProcessTerminating {
public:
    virtual ~AgentProcessTerminating() = default;
    // Ends the process.
    virtual void terminateProcess() = 0;
};

} // namespace orvella
