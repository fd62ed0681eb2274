// Warning alerts with one "OK" button.
#include <AppWidgets/Shell/WidgetAlertPresenter.hpp>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>

namespace orvella {

WidgetAlertPresenter::WidgetAlertPresenter(QWidget* window) : window_(window) {}

void WidgetAlertPresenter::presentError(const QString& title, const QString& message,
                                        std::function<void()> presented) {
    const bool onWindow = window_ != nullptr && window_->isVisible();
    auto* alert = new QMessageBox(onWindow ? window_.data() : nullptr);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("Orvella"));
    alert->setTextFormat(Qt::PlainText);
    alert->setText(title);
    alert->setInformativeText(message);
    // Messages may name a path the user must reach by hand: it can be selected and copied.
    if (auto* informative = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    alert->setStandardButtons(QMessageBox::NoButton);
    alert->addButton(QMessageBox::tr("OK"), QMessageBox::AcceptRole);
    current_ = alert;
    if (onWindow) {
        // A sheet: only the window waits for it.
        alert->open();
        if (presented) {
            presented();
        }
        return;
    }
    if (presented) {
        QObject::connect(alert, &QMessageBox::finished, alert,
                         [presented = std::move(presented)] { presented(); });
    }
    alert->setWindowModality(Qt::ApplicationModal);
    alert->show();
}

} // namespace orvella
