// Card surface painting.
#include <AppWidgets/Kit/CardSurface.hpp>
#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace orvella {

CardSurface::CardSurface(QWidget* parent) : QFrame(parent) {
    setContentsMargins(padding, padding, padding, padding);
}

bool CardSurface::event(QEvent* event) {
    // A frame recomputes its contents margins when polished, reparented or restyled, and drops them altogether
    // while it is still too small for them (a child not yet laid out); the surface has no frame to make room
    // for, so whatever padding it was given stays.
    const QMargins given = contentsMargins();
    const bool handled = QFrame::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::StyleChange) {
        setContentsMargins(given);
    }
    return handled;
}

void CardSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A material stands in as the base colour over the window, slightly translucent, with a hairline edge.
    QColor fill = palette().color(QPalette::Base);
    fill.setAlphaF(0.72F);
    QColor edge = palette().color(QPalette::Mid);
    edge.setAlphaF(0.35F);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(shape);
}

} // namespace orvella
