// The continuous-clock timer of the app's event loop: a CLOCK_BOOTTIME timer descriptor per wait.
#pragma once

#include <AppFeatures/Services/ContinuousClockTimer.hpp>
#include <QtCore/QObject>

namespace orvella {

class BoottimeTimer final : public ContinuousClockTimer {
public:
    BoottimeTimer();
    ~BoottimeTimer() override;

    // Throws std::system_error when the kernel gives no timer.
    void schedule(Duration delay, std::function<void()> fire) override;

private:
    // Parent of the pending waits: destroying it cancels them.
    QObject waits_;
};

} // namespace orvella
