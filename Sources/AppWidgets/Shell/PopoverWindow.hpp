// The status item's popover: a frameless popup that holds one view, opens under the item (or above it
// near the bottom of the screen) and closes when the user clicks or types elsewhere.
#pragma once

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

    // Where a popover of `size` opens for `anchor` on a screen whose free area is `screen`: under the
    // anchor, centred on it, or above it when there is no room below; always inside the screen.
    static QPoint placement(const QSize& size, const QRect& anchor, const QRect& screen);

private:
    QWidget* content_;
};

} // namespace orvella
