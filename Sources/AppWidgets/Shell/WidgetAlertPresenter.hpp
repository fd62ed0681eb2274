// The shell's error alerts as warning message boxes: a sheet on the dashboard window while it is
// visible, otherwise a window of its own that blocks the whole app until dismissed. The message can be
// selected and copied.
#pragma once

#include <AppFeatures/Shell/AlertPresenting.hpp>
#include <QtCore/QPointer>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

namespace orvella {

class WidgetAlertPresenter final : public AlertPresenting {
public:
    explicit WidgetAlertPresenter(QWidget* window);

    void presentError(const QString& title, const QString& message, std::function<void()> presented) override;

    // The alert shown last while it is open, for tests.
    QMessageBox* currentAlert() const { return current_; }

private:
    QPointer<QWidget> window_;
    QPointer<QMessageBox> current_;
};

} // namespace orvella
