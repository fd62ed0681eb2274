// What the app's widget tests share: the one application object (offscreen, English, a fixed font) with a
// bounded wait on its event loop, a logger that keeps every event, a notification centre that records, and
// a walk over every widget of a tree.
#pragma once

#include <AppFeatures/Notifications/NotificationCenter.hpp>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <Support/QtApplication.hpp>
#include <Support/WidgetsApplication.hpp>
#include <ThermalLogging/Testing/CapturingLogger.hpp>
#include <functional>
#include <vector>

namespace orvella::test {

// Every queued call, including those that queue further ones.
inline void settle() {
    for (int round = 0; round < 4; ++round) {
        QApplication::processEvents();
    }
}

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
