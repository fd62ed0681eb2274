// Type sizes, tints and the dashboard's own line-drawn symbols.
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Overview/DashboardStyle.hpp>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>
#include <utility>

namespace orvella::DashboardStyle {
namespace {

// The weight is always replaced, Normal unless given, so a bold font passed to caption or title3
// comes back at normal weight.
QFont scaled(QFont font, double factor, QFont::Weight weight = QFont::Normal) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

// A circle of radius 6.5 centred on the 16-unit grid; an outlined circle leaves the brush empty
// for whatever is drawn after it.
void circle(QPainter& painter, const QColor& ink, bool filled) {
    painter.setBrush(filled ? QBrush(ink) : Qt::NoBrush);
    painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
}

// The parts cut out of a filled shape are drawn in the clear.
QPen knockout(QPainter& painter, double width) {
    // Clear stays on for the rest of the symbol, until symbol() restores the painter, so every
    // later stroke erases pixels; the pen's colour is irrelevant under Clear.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    return QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws one of the dashboard's symbols on a 16-unit grid; false for a name it does not draw.
bool draw(QPainter& painter, const QString& name, const QColor& ink) {
    // The disc is painted first, then the knockout pen erases the tick, leaving a transparent
    // check inside the ink.
    if (name == QLatin1String("checkmark.circle.fill")) {
        circle(painter, ink, true);
        painter.setPen(knockout(painter, 1.7));
        painter.drawPolyline(QPolygonF({{5, 8.2}, {7.2, 10.4}, {11, 5.8}}));
    } else if (name == QLatin1String("thermometer.medium")) {
        // Outline of the tube drawn with the pen alone; the brush is set only afterwards, so only
        // the bulb is filled.
        painter.drawRoundedRect(QRectF(6.5, 1.5, 3, 9.5), 1.5, 1.5);
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(8, 12.5), 2.5, 2.5);
        painter.drawLine(QPointF(8, 6), QPointF(8, 11));
    } else if (name == QLatin1String("exclamationmark.triangle.fill")) {
        painter.setBrush(ink);
        painter.drawPolygon(QPolygonF({{8, 1.5}, {15, 14}, {1, 14}}));
        painter.setPen(knockout(painter, 1.8));
        painter.drawLine(QPointF(8, 6), QPointF(8, 9.5));
        painter.drawPoint(QPointF(8, 12));
    } else if (name == QLatin1String("exclamationmark.octagon.fill")) {
        painter.setBrush(ink);
        QPolygonF octagon;
        // Corners of the octagon, clockwise from the top-left.
        for (const auto& [x, y] : {std::pair{5.2, 1.5},
                                   {10.8, 1.5},
                                   {14.5, 5.2},
                                   {14.5, 10.8},
                                   {10.8, 14.5},
                                   {5.2, 14.5},
                                   {1.5, 10.8},
                                   {1.5, 5.2}}) {
            octagon << QPointF(x, y);
        }
        painter.drawPolygon(octagon);
        painter.setPen(knockout(painter, 1.8));
        painter.drawLine(QPointF(8, 4.5), QPointF(8, 8.8));
        painter.drawPoint(QPointF(8, 11.5));
    } else if (name == QLatin1String("questionmark.circle")) {
        // The outlined circle leaves no brush set, so the hook path below is stroked, not filled.
        circle(painter, ink, false);
        QPainterPath hook;
        hook.moveTo(5.8, 6.3);
        hook.cubicTo(5.8, 3.6, 10.4, 3.6, 10.4, 6.2);
        hook.cubicTo(10.4, 8, 8, 8, 8, 9.6);
        painter.drawPath(hook);
        painter.drawPoint(QPointF(8, 11.8));
    } else if (name == QLatin1String("info.circle")) {
        circle(painter, ink, false);
        painter.drawLine(QPointF(8, 7.2), QPointF(8, 11.5));
        painter.drawPoint(QPointF(8, 4.8));
    } else if (name == QLatin1String("app.fill")) {
        painter.setBrush(ink);
        painter.drawRoundedRect(QRectF(2, 2, 12, 12), 3, 3);
    } else if (name == QLatin1String("memorychip")) {
        // No brush is set in this branch, so the chip and its inner rectangle are outlines and the
        // four legs are plain strokes.
        painter.drawRoundedRect(QRectF(2, 4.5, 12, 7), 1, 1);
        for (const double x : {4.5, 7.0, 9.5, 12.0}) {
            painter.drawLine(QPointF(x, 11.5), QPointF(x, 14));
        }
        painter.drawRect(QRectF(5, 6.8, 6, 2.4));
    } else if (name == QLatin1String("waveform.badge.magnifyingglass")) {
        painter.drawPolyline(QPolygonF({{1, 8}, {3, 8}, {4.5, 4}, {6, 12}, {7.5, 6}, {8.5, 8}}));
        painter.drawEllipse(QPointF(11, 9.5), 3, 3);
        painter.drawLine(QPointF(13.2, 11.7), QPointF(15, 13.5));
    } else {
        // Nothing has been painted for an unknown name, which lets symbol() fall back to the icon
        // registry on a clean pixmap.
        return false;
    }
    return true;
}

} // namespace

QFont caption(QFont font) {
    // With a 10 pt body font: caption 8.5 pt, headline 11 pt, title3 13 pt, title2 14.5 pt,
    // largeTitle 21 pt.
    return scaled(std::move(font), 0.85);
}

QFont headline(QFont font) {
    return scaled(std::move(font), 1.1, QFont::DemiBold);
}

QFont title2(QFont font) {
    return scaled(std::move(font), 1.45, QFont::DemiBold);
}

QFont title3(QFont font) {
    return scaled(std::move(font), 1.3);
}

QFont largeTitle(QFont font) {
    return scaled(std::move(font), 2.1, QFont::DemiBold);
}

QFont withWeight(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

QColor secondary(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}

// The coloured tints are fixed and ignore the palette; only secondary and accent follow it,
// through PlaceholderText and Highlight.
QColor colour(PresentationTint tint, const QPalette& palette) {
    switch (tint) {
    case PresentationTint::secondary:
        return secondary(palette);
    case PresentationTint::red:
        return QColor(0xE0, 0x3A, 0x2F);
    case PresentationTint::blue:
        return QColor(0x1F, 0x7A, 0xE8);
    case PresentationTint::green:
        return QColor(0x2F, 0xA8, 0x4F);
    case PresentationTint::orange:
        return QColor(0xF0, 0x8A, 0x00);
    case PresentationTint::purple:
        return QColor(0x9B, 0x4D, 0xD6);
    case PresentationTint::accent:
        return palette.color(QPalette::Highlight);
    }
    // Reached only for a value outside the enumerators.
    return secondary(palette);
}

void setForeground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    // Both roles are set so that widgets painting their text with either of them take the colour.
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void padInside(QWidget* card, QLayout* layout, int padding) {
    card->setContentsMargins(0, 0, 0, 0);
    layout->setContentsMargins(padding, padding, padding, padding);
}

void setSecondary(QWidget* widget) {
    // Reads the widget's palette at the time of the call, so the colour does not follow a later
    // palette change by itself.
    setForeground(widget, secondary(widget->palette()));
}

QPixmap symbol(const QString& name, const QColor& ink, int size) {
    QPixmap pixmap(size, size);
    // Starting transparent keeps undrawn areas clear and lets the Clear strokes leave holes.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Saved before scaling so restore undoes both the scale and any Clear mode before the fallback
    // draws in pixels.
    painter.save();
    // Maps the 16-unit grid onto the pixmap: a size of 24 scales by 1.5, so the 1.5-unit pen
    // strokes 2.25 pixels.
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const bool drawn = draw(painter, name, ink);
    painter.restore();
    if (!drawn) {
        // The registry's symbol, recoloured.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawPixmap(0, 0, IconRegistry::icon(name).pixmap(size, size));
        // SourceIn keeps the registry icon's alpha but replaces its colour with the ink.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), ink);
    }
    return pixmap;
}

void applySymbol(QLabel* label, const QString& name, const QColor& ink, int size) {
    label->setPixmap(symbol(name, ink, size));
    // The name is recorded on the label under the registry's symbol property beside the pixmap.
    label->setProperty(IconRegistry::symbolProperty, name);
}

} // namespace orvella::DashboardStyle
