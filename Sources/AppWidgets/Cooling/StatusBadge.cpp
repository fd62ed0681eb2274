// Painting the status badge.
#include <AppWidgets/Cooling/StatusBadge.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <QtGui/QPainter>

namespace orvella {

StatusBadge::StatusBadge(QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
}

void StatusBadge::setSymbol(const QString& symbol, const QColor& colour) {
    // When the symbol and colour are both unchanged, this returns early, so repeated updates skip
    // the property write and the repaint.
    if (symbol == symbol_ && colour == colour_) {
        return;
    }
    symbol_ = symbol;
    colour_ = colour;
    setProperty(IconRegistry::symbolProperty, symbol);
    update();
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The disc is the status colour at 14 % alpha and fills the whole fixed square, so it is a
    // full circle.
    QColor disc = colour_;
    disc.setAlphaF(0.14F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(rect());
    // The symbol square is centred by integer division: (54 − 25) / 2 gives 14 on each side.
    const QRect symbolRect((side - symbolSize) / 2, (side - symbolSize) / 2, symbolSize, symbolSize);
    IconRegistry::icon(symbol_, colour_).paint(&painter, symbolRect);
}

} // namespace orvella
