// A window-modal question before something that cannot be undone: a warning symbol, a headline, a message and
// two buttons, one that goes ahead and one that cancels (the default, also on Escape). The dialog takes the
// size of its texts within the style's margins, and shows every text as written, a name from data included.
#pragma once

#include <QtWidgets/QDialog>

class QLabel;
class QPushButton;

namespace orvella {

class ConfirmationDialog : public QDialog {
    Q_OBJECT

public:
    struct Texts {
        QString title;
        // May be empty: the title then asks the question alone.
        QString message;
        QString confirmTitle;
        QString cancelTitle;
    };

    explicit ConfirmationDialog(const Texts& texts, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    // Emitted when the user goes ahead, before the dialog closes.
    void confirmed();

private:
    QLabel* title_;
    QLabel* message_;
    QPushButton* confirm_;
    QPushButton* cancel_;
};

} // namespace orvella
