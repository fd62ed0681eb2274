// The one QCoreApplication of the test program, made on first use, and a bounded wait that runs its event
// loop until a condition holds.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <functional>

namespace orvella::qt_testing {

inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "AppFeaturesTests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the event loop until `done` holds; false when it still does not after a generous guard against a
// hang (the events themselves come at once).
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

} // namespace orvella::qt_testing
