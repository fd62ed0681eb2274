// Painting the tinted panel.
#include <AppWidgets/Cooling/TintedPanel.hpp>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace orvella {

TintedPanel::TintedPanel(QColor colour, double opacity, double cornerRadius, int padding, QWidget* parent)
    : QFrame(parent), fill_(colour), cornerRadius_(cornerRadius) {
    // The opacity replaces the colour's own alpha rather than scaling it.
    fill_.setAlphaF(static_cast<float>(opacity));
    // The padding becomes the contents margins, so a layout set on the panel keeps its children
    // inside the tint.
    setContentsMargins(padding, padding, padding, padding);
}

void TintedPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Only the rounded fill is painted. QFrame's own painting is not called, so no frame line is
    // drawn.
    shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(shape, fill_);
}

} // namespace orvella
