// What the app's service tests share: an application object for queued calls, a logger that keeps what
// it is given, and a continuous-clock timer moved by hand.
#pragma once

#include <AppFeatures/Services/ContinuousClockTimer.hpp>
#include <QtCore/QCoreApplication>
#include <ThermalLogging/API/EventLogging.hpp>
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace orvella::test {

// Queued calls need an application object; one serves every test of the program.
inline void ensureApplication() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "AppFeaturesServicesTests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication* application = new QCoreApplication(argc, argv);
        (void)application;
    }
}

// Runs every queued call, including those that queue further ones.
inline void settle() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
    }
}

class CapturingLogger final : public EventLogging {
public:
    struct Entry {
        ThermalLogLevel level;
        std::string event;
        EventMetadata metadata;
    };

    void record(ThermalLogLevel level, std::string_view event,
                const EventMetadata& metadata) noexcept override {
        const std::lock_guard lock(mutex_);
        entries_.push_back(Entry{level, std::string(event), metadata});
    }

    std::vector<Entry> entries() const {
        const std::lock_guard lock(mutex_);
        return entries_;
    }
    std::vector<std::string> events() const {
        std::vector<std::string> names;
        for (const auto& entry : entries()) {
            names.push_back(entry.event);
        }
        return names;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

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
