// Placing and showing the popover.
#include <AppWidgets/Shell/PopoverWindow.hpp>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

namespace orvella {

namespace {

// Between the item and the popover.
constexpr int gap = 4;
// Longer than a click takes from press (which closes the popover) to release (which the tray reports).
constexpr qint64 closingClickMilliseconds = 400;

} // namespace

PopoverWindow::PopoverWindow(QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

QPoint PopoverWindow::placement(const QSize& size, const QRect& anchor, const QRect& screen) {
    // Centred on the anchor: an anchor spanning x 100 to 119 has centre 109, so a 300-wide popover
    // starts at x = 109 − 150 = −41 before clamping.
    int x = anchor.center().x() - size.width() / 2;
    int y = anchor.bottom() + 1 + gap;
    // QRect's bottom is its last row, hence the + 1 here and above.
    if (y + size.height() > screen.bottom() + 1) {
        y = anchor.top() - gap - size.height();
    }
    // std::max keeps the upper bound no smaller than the lower, as std::clamp requires; a popover
    // wider than the screen then sits at its left edge.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

void PopoverWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The time of closing, which closedJustNow compares with 400 ms.
    closed_.start();
}

bool PopoverWindow::closedJustNow() const {
    return closed_.isValid() && closed_.elapsed() < closingClickMilliseconds;
}

void PopoverWindow::forgetClosing() {
    closed_.invalidate();
}

void PopoverWindow::showNextTo(const QRect& anchor) {
    // An empty anchor becomes a 1 × 1 rectangle at the pointer.
    const QRect at = anchor.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : anchor;
    QScreen* screen = QGuiApplication::screenAt(at.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // Sized to its content first, so placement uses the real size.
    adjustSize();
    // With no screen at all, the area is the popover's own rectangle at the anchor's top left, and
    // clamping puts the popover exactly there.
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(at.topLeft(), size());
    move(placement(size(), at, area));
    show();
    activateWindow();
}

} // namespace orvella
