// Painting the hairline.
#include <AppWidgets/Kit/Separator.hpp>
#include <QtGui/QPainter>

namespace orvella {

Separator::Separator(QWidget* parent) : QWidget(parent) {
    // One pixel tall, and as wide as the layout allows; the paint fills the whole rect.
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor Separator::colour() const {
    // Read from the palette at each paint, so a light or dark switch needs no handling of its own.
    QColor line = palette().color(QPalette::Mid);
    line.setAlphaF(opacity);
    return line;
}

void Separator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colour());
}

} // namespace orvella
