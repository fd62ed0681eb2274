// The status item in the desktop's system tray (a StatusNotifierItem or an XEmbed tray, as Qt finds).
#pragma once

#include <AppWidgets/Shell/StatusItem.hpp>
#include <QtWidgets/QSystemTrayIcon>

namespace orvella {

class SystemTrayStatusItem final : public StatusItem {
public:
    SystemTrayStatusItem();

    // Asked each time: a tray may come up after the app.
    bool hasButton() const override;
    void setVisible(bool visible) override;
    bool isVisible() const override;
    void setTitle(const QString& title) override;
    QString title() const override { return title_; }
    void setToolTip(const QString& toolTip) override;
    QRect geometry() const override;
    void setActivationHandler(std::function<void()> handler) override;
    void setMenu(QMenu* menu) override;

private:
    QSystemTrayIcon tray_;
    QString title_;
    std::function<void()> activated_;
};

} // namespace orvella
