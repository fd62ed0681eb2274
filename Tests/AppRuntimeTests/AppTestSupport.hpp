// What the app's widget tests share: the one application object (offscreen, English, a fixed font), a
// bounded wait on its event loop, a logger that keeps every event, a notification centre that records,
// and a walk over every widget of a tree.
#pragma once

#include <AppFeatures/Notifications/NotificationCenter.hpp>
#include <QtCore/QDeadlineTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <ThermalLogging/API/EventLogging.hpp>
#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orvella::test {

// Runs the event loop until `done` holds; false when it still does not after a guard against a hang.
inline bool processEventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer guard(20'000);
    while (!done()) {
        if (guard.hasExpired()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Every queued call, including those that queue further ones.
inline void settle() {
    for (int round = 0; round < 4; ++round) {
        QApplication::processEvents();
    }
}

class CapturingLogger final : public EventLogging {
public:
    struct Entry {
        ThermalLogLevel level;
        std::string event;
        EventMetadata metadata;
    };

    // Runs on each event, before it is kept.
    std::function<void(const std::string&)> observer;

    using EventLogging::record;
    void record(ThermalLogLevel level, std::string_view event,
                const EventMetadata& metadata) noexcept override {
        if (observer) {
            observer(std::string(event));
        }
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
    std::size_t count(const std::string& event) const {
        const auto names = events();
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), event));
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// An authorised centre that posts every request at once.
class RecordingNotificationCenter final : public NotificationCenter {
public:
    std::vector<NotificationRequest> posted;

    void authorizationStatus(std::function<void(NotificationAuthorizationStatus)> completion) override {
        completion(NotificationAuthorizationStatus::authorized);
    }
    void requestAuthorization(std::function<void(bool, std::exception_ptr)> completion) override {
        completion(true, nullptr);
    }
    void add(NotificationRequest request, std::function<void(std::exception_ptr)> completion) override {
        posted.push_back(std::move(request));
        completion(nullptr);
    }
};

// Every widget of the tree, the root first.
inline std::vector<QWidget*> widgetsOf(QWidget* root) {
    std::vector<QWidget*> all{root};
    for (QWidget* child : root->findChildren<QWidget*>()) {
        all.push_back(child);
    }
    return all;
}

} // namespace orvella::test
