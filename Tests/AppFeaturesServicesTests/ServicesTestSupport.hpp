// What the app's service tests share: the application object for queued calls, a logger that keeps what it
// is given, and a continuous-clock timer moved by hand.
#pragma once

#include <AppFeatures/Services/ContinuousClockTimer.hpp>
#include <QtCore/QCoreApplication>
#include <Support/QtApplication.hpp>
#include <ThermalLogging/Testing/CapturingLogger.hpp>
#include <algorithm>
#include <functional>
#include <vector>

namespace orvella::test {

// Runs every queued call, including those that queue further ones.
inline void settle() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
    }
}

class ManualContinuousClockTimer final : public ContinuousClockTimer {
public:
    void schedule(Duration delay, std::function<void()> fire) override {
        waits_.push_back(Wait{now_ + delay, delay, std::move(fire)});
    }

    // Moves the clock and fires, in order, every wait that has come due.
    void advance(Duration by) {
        now_ = now_ + by;
        for (;;) {
            const auto due = std::min_element(waits_.begin(), waits_.end(),
                                              [](const Wait& a, const Wait& b) { return a.due < b.due; });
            if (due == waits_.end() || due->due > now_) {
                return;
            }
            auto fire = std::move(due->fire);
            waits_.erase(due);
            fire();
        }
    }

    // The delays asked for by the waits still pending, in the order they were asked for.
    std::vector<Duration> pendingDelays() const {
        std::vector<Duration> delays;
        for (const auto& wait : waits_) {
            delays.push_back(wait.delay);
        }
        return delays;
    }

private:
    struct Wait {
        Duration due;
        Duration delay;
        std::function<void()> fire;
    };
    Duration now_;
    std::vector<Wait> waits_;
};

} // namespace orvella::test
