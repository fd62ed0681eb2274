// What the detail column shows while the app has no snapshot: why, the monitoring service's status, the
// privacy promise, and a button that turns monitoring on, always enabled.
#pragma once

#include <QtWidgets/QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace orvella {

class ConnectionPlaceholder : public QWidget {
    Q_OBJECT

public:
    explicit ConnectionPlaceholder(std::function<void()> action, QWidget* parent = nullptr);

    // The message and the status are shown as given.
    void setTexts(const QString& title, const QString& message, const QString& serviceStatus);

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* serviceStatusLabel() const { return serviceStatus_; }
    QPushButton* enableButton() const { return enable_; }

private:
    QLabel* title_;
    QLabel* message_;
    QLabel* serviceStatus_;
    QPushButton* enable_;
};

} // namespace orvella
