// The app's item in the desktop's tray: a thermometer with the hottest temperature beside it, a tool tip,
// a left click that toggles the popover, and a menu on a right click (a Linux desktop has no menu bar that
// always shows the app's menu). Desktops without a tray have no button; tests pass a fake.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>
#include <functional>

class QMenu;

namespace orvella {

class StatusItem {
public:
    virtual ~StatusItem() = default;

    // Whether the desktop shows the item, so that there is something to draw into and to click.
    virtual bool hasButton() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    // The text after the thermometer; empty for the thermometer alone.
    virtual void setTitle(const QString& title) = 0;
    virtual QString title() const = 0;
    virtual void setToolTip(const QString& toolTip) = 0;
    // Where the item sits on the screen; empty when the desktop does not say.
    virtual QRect geometry() const = 0;
    // Runs on each left click.
    virtual void setActivationHandler(std::function<void()> handler) = 0;
    // The menu a right click opens; the caller keeps it alive as long as the item.
    virtual void setMenu(QMenu* menu) = 0;
};

} // namespace orvella
