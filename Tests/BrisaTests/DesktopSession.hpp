// A real X display for the app: Xvfb with a small tray host (trayer), the user's clicks and keys through
// xdotool, and what the tests read of the screen through Xlib: the app's windows, their state and pixels.
#pragma once

#include "EndToEndSupport.hpp"

#include <QtCore/QRect>
#include <QtGui/QImage>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Display = struct _XDisplay;

namespace orvella::test {

// One window of the display as the tests see it.
struct ScreenWindow {
    unsigned long id = 0;
    std::string name;
    // In root coordinates.
    QRect frame;
    bool viewable = false;
    // A child of the root window (a tray item is a child of the tray host's panel).
    bool topLevel = false;
    // Placed by its program itself, as popups are.
    bool overrideRedirect = false;
};

class DesktopSession {
public:
    // None where Xvfb, trayer or xdotool is missing, with the reason in whyNot; throws std::runtime_error
    // when they are there but the display or the tray does not come up.
    static std::unique_ptr<DesktopSession> start(std::string& whyNot);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // ":<number>", for DISPLAY.
    const std::string& display() const { return name_; }

    // Every window of that name, in stacking order from the bottom, the tray host's embedded items too.
    std::vector<ScreenWindow> windows(const std::string& name) const;
    // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
    void close(const ScreenWindow& window) const;
    // Resizes the window, as a user dragging its edge does.
    void resize(const ScreenWindow& window, QSize size) const;
    // The user's mouse and keys (XTEST): the pointer to the centre of the rectangle (the keyboard follows
    // the pointer on a display without a window manager), a left or right click there; a key chord such as
    // "ctrl+0" to the window that has the keyboard focus.
    void point(const QRect& area) const;
    void click(const QRect& area) const;
    void rightClick(const QRect& area) const;
    void key(const std::string& chord) const;
    // The pixels of the screen within the rectangle.
    QImage capture(const QRect& area) const;
    QImage captureScreen() const;

private:
    DesktopSession() = default;
    bool trayHosted() const;
    // xdotool's arguments that move the pointer to the centre of the rectangle.
    std::vector<std::string> moveTo(const QRect& area) const;

    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> tray_;
    std::string name_;
    Display* connection_ = nullptr;
};

} // namespace orvella::test
