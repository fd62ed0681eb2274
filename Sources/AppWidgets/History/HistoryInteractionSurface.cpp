// Pointer and gesture events to the chart interaction.
#include <AppWidgets/History/HistoryInteractionSurface.hpp>
#include <QtGui/QMouseEvent>
#include <QtGui/QNativeGestureEvent>

namespace orvella {

// Mouse tracking sends moves to mouseMoveEvent even with no button held, which is how hover
// reaches the interaction.
HistoryInteractionSurface::HistoryInteractionSurface(HistoryChartInteraction interaction, QWidget* parent)
    : QWidget(parent), interaction_(std::move(interaction)) {
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAccessibleName(tr("Interactive history chart"));
    setCursor(Qt::CrossCursor);
}

// Only the left button starts a press; other buttons are ignored.
void HistoryInteractionSurface::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        interaction_.pointerPressed(event->position());
    }
}

void HistoryInteractionSurface::mouseMoveEvent(QMouseEvent* event) {
    // Every move is passed on with whether the left button is held, which tells a drag from a
    // hover, and with the surface's current width.
    interaction_.pointerMoved(event->position(), (event->buttons() & Qt::LeftButton) != 0, width());
}

void HistoryInteractionSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        interaction_.pointerReleased(event->position(), width());
    }
}

// Only native gestures are handled here. The running magnification is reset to 1 when a pinch
// begins and again when it ends, so one pinch never carries over into the next.
bool HistoryInteractionSurface::event(QEvent* event) {
    if (event->type() != QEvent::NativeGesture) {
        return QWidget::event(event);
    }
    const auto* gesture = static_cast<QNativeGestureEvent*>(event);
    switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
        magnification_ = 1;
        break;
    case Qt::ZoomNativeGesture:
        // Each step carries the change since the previous one; the gesture zooms by their product.
        magnification_ *= 1 + gesture->value();
        // For example, steps of 0.1 and then 0.1 give 1.1 × 1.1 = 1.21, not 1.2.
        interaction_.magnifyChanged(magnification_);
        break;
    case Qt::EndNativeGesture:
        interaction_.magnifyEnded();
        magnification_ = 1;
        break;
    // Other native gesture types go to the base class and are not accepted here.
    default:
        return QWidget::event(event);
    }
    event->accept();
    return true;
}

} // namespace orvella
