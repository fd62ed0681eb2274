// Card surface painting.
#include <AppWidgets/Kit/CardSurface.hpp>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace orvella {

CardSurface::CardSurface(QWidget* parent) : QFrame(parent) {
    setContentsMargins(padding, padding, padding, padding);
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
