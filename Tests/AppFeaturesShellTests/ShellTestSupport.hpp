// What the shell's tests share: one application object with a fixed English locale, a bounded wait on
// its event loop, and a logger that keeps every event.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QLocale>
#include <ThermalLogging/API/EventLogging.hpp>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orvella::test {

inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "AppFeaturesShellTests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = [] {
        auto* made = new QCoreApplication(argc, argv);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        return made;
    }();
    return *instance;
}

// Runs the event loop until `done` holds; false when it still does not after a guard against a hang.
inline bool processEventsUntil(const std::function<bool()>& done) {
    application();
    QDeadlineTimer guard(20'000);
    while (!done()) {
        if (guard.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

class CapturingLogger final : public EventLogging {
public:
    struct Entry {
        ThermalLogLevel level;
        std::string event;
        EventMetadata metadata;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    using EventLogging::record;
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

} // namespace orvella::test
