// The one Qt application object of a test program, and a bounded wait on its event loop. A program without
// a display gets a QCoreApplication on first use; a widget test program makes its QApplication first
// (WidgetsApplication.hpp), and this is then that one.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <errno.h>
#include <functional>

namespace orvella::test {

inline QCoreApplication& application() {
    if (QCoreApplication* made = QCoreApplication::instance()) {
        return *made;
    }
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    static QCoreApplication* const made = new QCoreApplication(argc, argv);
    return *made;
}

// Runs the event loop until `done` holds; false when it still does not after a generous guard against a
// hang.
inline bool processEventsUntil(const std::function<bool()>& done) {
    application();
    const QDeadlineTimer guard(20'000);
    while (!done()) {
        if (guard.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

} // namespace orvella::test
