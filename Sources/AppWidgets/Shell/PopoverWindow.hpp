// The status item's popover: a frameless popup that holds one view, opens under the item (or above it
// near the bottom of the screen) and closes when the user clicks or types elsewhere.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QWidget>

namespace orvella {

class PopoverWindow : public QWidget {
    Q_OBJECT

public:
    explicit PopoverWindow(QWidget* content, QWidget* parent = nullptr);

    // Opens next to `anchor` (screen coordinates); with an empty anchor, next to the mouse pointer.
    // The popover becomes the key window.
    void showNextTo(const QRect& anchor);
    QWidget* content() const { return content_; }

    // Whether it closed a moment ago, as a click outside it closes it; forgetClosing() clears that after a
    // close of the app's own.
    bool closedJustNow() const;
    void forgetClosing();

    // Where a popover of `size` opens for `anchor` on a screen whose free area is `screen`: under the
    // anchor, centred on it, or above it when there is no room below; always inside the screen.
    static QPoint placement(const QSize& size, const QRect& anchor, const QRect& screen);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* content_;
    QElapsedTimer closed_;
};

} // namespace orvella
