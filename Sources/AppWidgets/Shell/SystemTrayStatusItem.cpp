// The tray icon and its clicks.
#include <AppWidgets/Shell/StatusItemIcon.hpp>
#include <AppWidgets/Shell/SystemTrayStatusItem.hpp>
#include <QtGui/QPalette>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

namespace orvella {

// The tray starts with the thermometer alone, since an empty title draws no number. Only a Trigger
// activation runs the handler; a right click is left to Qt, which opens the menu passed to
// setMenu. The handler may not be set yet, so it is tested before each call.
SystemTrayStatusItem::SystemTrayStatusItem() {
    tray_.setIcon(statusItemIcon({}, QApplication::palette().color(QPalette::WindowText)));
    QObject::connect(&tray_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && activated_) {
            activated_();
        }
    });
}

bool SystemTrayStatusItem::hasButton() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayStatusItem::setVisible(bool visible) {
    tray_.setVisible(visible);
}

bool SystemTrayStatusItem::isVisible() const {
    return tray_.isVisible();
}

// The title is kept for title(), and the whole icon set is redrawn from it. The ink is read from
// the application palette at each call, so a palette change only reaches the tray with the next
// title.
void SystemTrayStatusItem::setTitle(const QString& title) {
    title_ = title;
    tray_.setIcon(statusItemIcon(title, QApplication::palette().color(QPalette::WindowText)));
}

void SystemTrayStatusItem::setToolTip(const QString& toolTip) {
    tray_.setToolTip(toolTip);
}

QRect SystemTrayStatusItem::geometry() const {
    return tray_.geometry();
}

void SystemTrayStatusItem::setActivationHandler(std::function<void()> handler) {
    activated_ = std::move(handler);
}

void SystemTrayStatusItem::setMenu(QMenu* menu) {
    tray_.setContextMenu(menu);
}

} // namespace orvella
