// Painting the tinted panel.
#include <AppWidgets/Kit/TintedPanel.hpp>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace orvella {

TintedPanel::TintedPanel(QColor colour, double opacity, double cornerRadius, int padding, QWidget* parent)
    : QFrame(parent), colour_(colour), opacity_(static_cast<float>(opacity)), cornerRadius_(cornerRadius) {
    // The padding goes into the contents margins, so a layout set on the panel stays inside the
    // rounded fill.
    setContentsMargins(padding, padding, padding, padding);
}

TintedPanel::TintedPanel(QPalette::ColorRole role, double opacity, double cornerRadius, int padding,
                         QWidget* parent)
    : QFrame(parent), colour_(role), opacity_(static_cast<float>(opacity)), cornerRadius_(cornerRadius) {
    setContentsMargins(padding, padding, padding, padding);
}

void TintedPanel::paintEvent(QPaintEvent*) {
    const auto* role = std::get_if<QPalette::ColorRole>(&colour_);
    QColor fill = role != nullptr ? palette().color(*role) : std::get<QColor>(colour_);
    // The panel's opacity replaces the colour's own alpha rather than scaling it.
    fill.setAlphaF(opacity_);
    QPainter painter(this);
    // Smooths the rounded corners.
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(shape, fill);
}

} // namespace orvella
