// Looks at the lease every 250 ms on a thread of its own, so that an expired session hands the fans
// back even when the agent has gone silent, and retries a restoration that failed.
#pragma once

#include <HelperSafetyCore/HelperSafetyStateMachine.hpp>
#include <ThermalLogging/API/EventLogging.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace orvella {

class HelperDeadlineMonitor {
public:
    static constexpr std::chrono::milliseconds period{250};

    HelperDeadlineMonitor(std::shared_ptr<HelperSafetyStateMachine> machine,
                          std::shared_ptr<EventLogging> logger);
    // Stops the thread, after the look it may be running.
    ~HelperDeadlineMonitor();
    HelperDeadlineMonitor(const HelperDeadlineMonitor&) = delete;
    HelperDeadlineMonitor& operator=(const HelperDeadlineMonitor&) = delete;

    // Starts the thread: first look one period from now, then every period. Later calls do nothing.
    void activate();

    // One look: ends an expired session, then retries an outstanding restoration when its pause has
    // passed. Logs a lease expiry whose restoration is not settled, each failed retry once per pause
    // length, and the retry that succeeds.
    void pollOnce();

private:
    void run();

    std::shared_ptr<HelperSafetyStateMachine> machine_;
    std::shared_ptr<EventLogging> logger_;

    std::mutex pollLock_;
    std::optional<std::uint64_t> lastLoggedPause_;

    std::mutex lock_;
    std::condition_variable wake_;
    bool cancelled_ = false;
    std::thread thread_;
};

} // namespace orvella
