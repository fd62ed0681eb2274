// The shell's error alerts: a warning with a title, a message and one "OK" button.
#pragma once

#include <QtCore/QString>
#include <functional>

namespace orvella {

class AlertPresenting {
public:
    virtual ~AlertPresenting() = default;

    // Shown on the dashboard window while it is visible (the window alone is blocked, and `presented`
    // runs as soon as it shows), otherwise over the whole app until the user dismisses it (and
    // `presented` runs then). Returns at once; `presented` runs on the caller's thread.
    virtual void presentError(const QString& title, const QString& message,
                              std::function<void()> presented) = 0;
};

} // namespace orvella
