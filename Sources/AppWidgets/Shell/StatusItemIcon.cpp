// Drawing the tray item.
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Shell/StatusItemIcon.hpp>
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>
#include <algorithm>

namespace orvella {

namespace {

// Digits may be narrowed down to this share of their width before they are made smaller.
constexpr double narrowestDigits = 0.72;

// A slim thermometer standing the whole height of the image at its left edge; returns its right edge.
double drawSlimThermometer(QPainter& painter, const QColor& ink, int side) {
    const double stroke = std::max(1.0, side / 16.0);
    const double bulb = side * 0.125;
    const double tube = side * 0.11;
    const double centre = bulb + 0.5;
    const double bulbCentre = side - bulb - 0.5;
    painter.setPen(QPen(ink, stroke));
    painter.setBrush(Qt::NoBrush);
    const double top = stroke / 2 + 0.5;
    painter.drawRoundedRect(QRectF(centre - tube / 2, top, tube, bulbCentre - top), tube / 2, tube / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(centre, bulbCentre), bulb, bulb);
    painter.fillRect(QRectF(centre - stroke / 2, side * 0.4, stroke, bulbCentre - side * 0.4), ink);
    return centre + bulb;
}

} // namespace

QImage statusItemImage(const QString& title, const QColor& ink, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (title.isEmpty()) {
        IconRegistry::icon(QStringLiteral("thermometer.medium"), ink)
            .paint(&painter, QRect(0, 0, side, side));
        return image;
    }
    const double thermometerEdge = drawSlimThermometer(painter, ink, side);
    // The digits alone, as tall as the room beside the thermometer allows: at a tray's size a degree sign
    // costs them a third of their height, and the thermometer already says what they measure.
    QString digits = title;
    if (digits.endsWith(QChar(u'\u00B0'))) {
        digits.chop(1);
    }
    QFont font;
    font.setBold(true);
    font.setPixelSize(100);
    QPainterPath path;
    path.addText(0, 0, font, digits);
    const QRectF shape = path.boundingRect();
    const double left = thermometerEdge + std::max(1.0, side / 12.0);
    const double room = side - 0.5 - left;
    double height = side * 0.55;
    double narrowing = std::min(1.0, room / (shape.width() * height / shape.height()));
    if (narrowing < narrowestDigits) {
        height *= narrowing / narrowestDigits;
        narrowing = narrowestDigits;
    }
    const double scale = height / shape.height();
    const double width = shape.width() * scale * narrowing;
    QTransform place;
    place.translate(left + (room - width) / 2, (side - height) / 2);
    place.scale(scale * narrowing, scale);
    place.translate(-shape.left(), -shape.top());
    painter.fillPath(place.map(path), ink);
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
