// The system's sleep and wake notifications, from the power observer of the system bridge: the device's
// power channel, or the login manager's sleep signal with a delay lock that holds sleep back until the
// event is scheduled. The observer is watched on the main loop.
#pragma once

#include <AgentRuntime/AgentLifecycleInterfaces.hpp>
#include <asio/any_io_executor.hpp>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace orvella {

class IOKitPowerEventSourceError : public std::exception {
public:
    enum class Case : std::uint8_t {
        registrationFailed, // carries the bridge's status: 1 invalid arguments, 2 no memory, 3 refused, 4 no source
        alreadyStarted,
    };

    static IOKitPowerEventSourceError registrationFailed(std::int32_t code) {
        return IOKitPowerEventSourceError(Case::registrationFailed, code);
    }
    static IOKitPowerEventSourceError alreadyStarted() {
        return IOKitPowerEventSourceError(Case::alreadyStarted, 0);
    }

    Case errorCase() const { return case_; }
    // The bridge's status for registrationFailed; 0 otherwise.
    std::int32_t code() const { return code_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const IOKitPowerEventSourceError& a, const IOKitPowerEventSourceError& b) {
        return a.case_ == b.case_ && a.code_ == b.code_;
    }

private:
    IOKitPowerEventSourceError(Case errorCase, std::int32_t code);

    Case case_;
    std::int32_t code_;
    std::string description_;
};

class IOKitPowerEventSource final : public AgentPowerEventSourcing {
public:
    // An installed observer, as makeObserver hands it out and destroyObserver takes it back.
    using ObserverHandle = std::shared_ptr<void>;
    // Installs an observer that calls receiveSystemPowerEvent with the given context (the source, not
    // owned); throws IOKitPowerEventSourceError when it cannot. Callable from any thread.
    using MakeObserver = std::function<ObserverHandle(void* context)>;
    // Ends an observer: once it returns, the observer calls nothing more. Callable from any thread.
    using DestroyObserver = std::function<void(const ObserverHandle&)>;

    // The system bridge's observer, watched on `loop`. When its channel is lost (the device went away),
    // it registers again, first after `firstRetry`, then after twice as long each time up to 10 s.
    explicit IOKitPowerEventSource(asio::any_io_executor loop,
                                   std::chrono::milliseconds firstRetry = std::chrono::seconds(1));
    IOKitPowerEventSource(MakeObserver makeObserver, DestroyObserver destroyObserver);
    // Stops.
    ~IOKitPowerEventSource() override;
    IOKitPowerEventSource(const IOKitPowerEventSource&) = delete;
    IOKitPowerEventSource& operator=(const IOKitPowerEventSource&) = delete;

    // Throws alreadyStarted while an observer or a handler is installed, and the observer's
    // registrationFailed, after which the source can be started again.
    void start(Handler handler) override;
    void stop() override;

    // The observer's callback: context is the source; kind 1 is a coming sleep, 2 a wake, and any other
    // kind is ignored. Calls the handler on the calling thread.
    static void receiveSystemPowerEvent(void* context, std::int32_t kind);

private:
    std::mutex lock_;
    const MakeObserver makeObserver_;
    const DestroyObserver destroyObserver_;
    // Guarded by lock_.
    ObserverHandle observer_;
    Handler handler_;
};

} // namespace orvella
