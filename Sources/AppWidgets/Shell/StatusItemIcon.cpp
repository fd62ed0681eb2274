// Drawing the tray item.
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Shell/StatusItemIcon.hpp>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

namespace orvella {

QImage statusItemImage(const QString& title, const QColor& ink, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QIcon thermometer = IconRegistry::icon(QStringLiteral("thermometer.medium"), ink);
    if (title.isEmpty()) {
        thermometer.paint(&painter, QRect(0, 0, side, side));
        return image;
    }
    // A narrow thermometer on the left; the number takes the rest, as large as it fits.
    const int symbolWidth = side * 3 / 10;
    thermometer.paint(&painter, QRect(-side / 10, side / 6, side * 2 / 3, side * 2 / 3));
    const QRectF room(symbolWidth, 0, side - symbolWidth, side);
    QFont font;
    font.setBold(true);
    font.setPixelSize(side);
    const QFontMetricsF natural(font);
    const double fit =
        std::min(room.width() / natural.horizontalAdvance(title), room.height() / natural.height());
    font.setPixelSize(std::max(1, static_cast<int>(side * fit)));
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(room, Qt::AlignCenter, title);
    return image;
}

QIcon statusItemIcon(const QString& title, const QColor& ink) {
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(QPixmap::fromImage(statusItemImage(title, ink, side)));
    }
    return icon;
}

} // namespace orvella
