// Line drawings of the cooling screen's symbols on a 16-unit grid.
#include <AppWidgets/Cooling/CoolingSymbols.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <QtCore/QSet>
#include <QtGui/QIconEngine>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <cmath>
#include <numbers>

namespace orvella::CoolingSymbols {
namespace {

// The names listed here are the only ones SymbolEngine draws. icon() sends any other name to the
// shared icon registry, so a new drawing in draw() is never reached unless its name is also added
// here.
const QSet<QString>& drawnSymbols() {
    // Built once, on the first call, as a function-local static.
    static const QSet<QString> symbols{
        QStringLiteral("apple.logo"),
        QStringLiteral("fan.fill"),
        QStringLiteral("leaf.fill"),
        QStringLiteral("scale.3d"),
        QStringLiteral("snowflake"),
        QStringLiteral("slider.horizontal.3"),
        QStringLiteral("checkmark.circle"),
        QStringLiteral("checkmark.circle.fill"),
        QStringLiteral("checkmark.shield"),
        QStringLiteral("checkmark.shield.fill"),
        QStringLiteral("exclamationmark.shield"),
        QStringLiteral("exclamationmark.shield.fill"),
        QStringLiteral("exclamationmark.triangle.fill"),
        QStringLiteral("exclamationmark.circle"),
        QStringLiteral("info.circle.fill"),
        QStringLiteral("lock.shield"),
        QStringLiteral("clock.arrow.circlepath"),
        QStringLiteral("arrow.uturn.backward.circle"),
        QStringLiteral("sparkles"),
    };
    return symbols;
}

// The outline of the shield symbols on the 16-unit grid. It runs from the top point at (8, 1.5)
// out to the shoulders at y 3.2, down to the tip at (8, 14.5) and back, and is symmetric about x
// 8. Callers both fill it and stroke it.
QPainterPath shield() {
    QPainterPath path;
    path.moveTo(8, 1.5);
    path.cubicTo(10, 2.8, 12, 3.2, 13.5, 3.2);
    path.cubicTo(13.5, 9, 11.5, 12.5, 8, 14.5);
    path.cubicTo(4.5, 12.5, 2.5, 9, 2.5, 3.2);
    path.cubicTo(4, 3.2, 6, 2.8, 8, 1.5);
    return path;
}

// A tick of three points around at. scale multiplies only the offsets, so at 0.85 the tick shrinks
// about the same centre. It is drawn with whatever pen the caller has set, either the ink pen or
// the white knockout.
void check(QPainter& painter, QPointF at, double scale) {
    painter.drawPolyline(QPolygonF(
        {at + QPointF(-2.6, 0) * scale, at + QPointF(-0.8, 1.9) * scale, at + QPointF(2.8, -2.1) * scale}));
}

// A vertical stroke from height/2 above at to height/5 below it, then a point height/2 below at.
// For height 6 at y 8, the stroke runs from y 5 to 9.2 and the point sits at 11, leaving a gap.
// The point takes the round-capped pen's width, so it shows as a dot.
void exclamation(QPainter& painter, QPointF at, double height) {
    painter.drawLine(at + QPointF(0, -height / 2), at + QPointF(0, height / 5));
    painter.drawPoint(at + QPointF(0, height / 2));
}

// An icon engine that draws one named symbol as vectors, so the icon stays sharp at any requested
// size. Only icon() creates it, and only for names in drawnSymbols().
class SymbolEngine : public QIconEngine {
public:
    SymbolEngine(QString symbol, QColor colour) : symbol_(std::move(symbol)), colour_(colour) {}

    // QIcon owns its engine and clones it when a copy must detach, so the clone carries both the
    // symbol and the colour.
    QIconEngine* clone() const override { return new SymbolEngine(symbol_, colour_); }

    // Paints into a transparent pixmap of exactly the requested pixel size, so only the strokes
    // and fills are opaque.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // An invalid colour is resolved here, at paint time, so an uncoloured icon picks up the
    // current palette's button text whenever it is painted. Disabled mode keeps the hue and scales
    // the alpha to 40 %, so 1.0 becomes 0.4.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor ink = colour_.isValid() ? colour_ : QApplication::palette().color(QPalette::ButtonText);
        if (mode == QIcon::Disabled) {
            ink.setAlphaF(ink.alphaF() * 0.4F);
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The drawing is fitted into the largest centred square. For a 24 by 16 rect, the side is
        // 16, the origin moves 4 to the right and the scale is 1, so one grid unit maps to one
        // pixel.
        const double side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        painter->scale(side / 16.0, side / 16.0);
        // This is the default pen for every symbol. Branches that fill set their own brush or pen,
        // and the save/restore around draw() undoes those changes.
        painter->setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        draw(*painter, ink);
        painter->restore();
    }

private:
    // The white mark drawn over a filled shape.
    static QPen knockout() { return QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

    // Shield names are matched by suffix, so any drawn name ending in shield or shield.fill lands
    // in that branch. Every other name needs an exact match.
    void draw(QPainter& painter, const QColor& ink) const {
        const QString& s = symbol_;
        // Two filled paths with no outline: the body, and a separate leaf above it.
        if (s == QLatin1String("apple.logo")) {
            QPainterPath body;
            body.moveTo(8, 5.2);
            body.cubicTo(10.5, 3.6, 13.6, 4.6, 13.8, 7.8);
            body.cubicTo(14, 11.5, 11, 15, 9.6, 14.6);
            body.cubicTo(8.8, 14.4, 7.2, 14.4, 6.4, 14.6);
            body.cubicTo(5, 15, 2, 11.5, 2.2, 7.8);
            body.cubicTo(2.4, 4.6, 5.5, 3.6, 8, 5.2);
            painter.fillPath(body, ink);
            QPainterPath leaf;
            leaf.moveTo(8.2, 4.2);
            leaf.cubicTo(8.2, 2.4, 9.4, 1.2, 11, 1.2);
            leaf.cubicTo(11, 2.8, 9.8, 4.2, 8.2, 4.2);
            painter.fillPath(leaf, ink);
        } else if (s == QLatin1String("fan.fill")) {
            // Each blade is rotated 120 degrees about the centre (8, 8). The save/restore around
            // each blade restarts the rotation from the unrotated grid and brings back the ink pen
            // the blade was drawn without, so the hub disc at the end gets both the ink fill and
            // the outline.
            painter.setBrush(ink);
            for (int blade = 0; blade < 3; ++blade) {
                painter.save();
                painter.translate(8, 8);
                painter.rotate(120.0 * blade);
                QPainterPath path;
                path.moveTo(0, 0);
                path.cubicTo(-3.5, -2, -2.5, -7, 0.5, -7);
                path.cubicTo(3, -7, 2.5, -3, 0, 0);
                painter.setPen(Qt::NoPen);
                painter.drawPath(path);
                painter.restore();
            }
            painter.drawEllipse(QPointF(8, 8), 1.6, 1.6);
        } else if (s == QLatin1String("leaf.fill")) {
            // A filled leaf with a white vein drawn over it by the knockout pen.
            QPainterPath leaf;
            leaf.moveTo(3, 13);
            leaf.cubicTo(2, 6, 6, 2.5, 14, 2);
            leaf.cubicTo(13.5, 10, 10, 14, 3, 13);
            painter.fillPath(leaf, ink);
            painter.setPen(knockout());
            painter.drawLine(QPointF(4.5, 11.5), QPointF(10, 6));
        } else if (s == QLatin1String("scale.3d")) {
            // Three spokes run from (8, 9) to the top and to the two lower corners, and each ends
            // in a filled dot.
            const QPointF centre(8, 9);
            painter.drawLine(centre, QPointF(8, 2.5));
            painter.drawLine(centre, QPointF(2.5, 12.5));
            painter.drawLine(centre, QPointF(13.5, 12.5));
            painter.setBrush(ink);
            for (const QPointF end : {QPointF(8, 2.5), QPointF(2.5, 12.5), QPointF(13.5, 12.5)}) {
                painter.drawEllipse(end, 1.3, 1.3);
            }
        } else if (s == QLatin1String("snowflake")) {
            // Three full-length bars rotated by 0, 60 and 120 degrees give six arms. Each bar gets
            // a chevron near both ends, between y ±4.2 and ±6.2.
            for (int arm = 0; arm < 3; ++arm) {
                painter.save();
                painter.translate(8, 8);
                painter.rotate(60.0 * arm);
                painter.drawLine(QPointF(0, -6.5), QPointF(0, 6.5));
                for (const double end : {-1.0, 1.0}) {
                    painter.drawPolyline(
                        QPolygonF({QPointF(-2, end * 6.2), QPointF(0, end * 4.2), QPointF(2, end * 6.2)}));
                }
                painter.restore();
            }
        } else if (s == QLatin1String("slider.horizontal.3")) {
            // The rows sit at y 3.5, 8 and 12.5 (3.5 plus 4.5 per row), and each row's knob is at
            // the matching x from knobs.
            const double knobs[] = {10, 5, 11.5};
            for (int row = 0; row < 3; ++row) {
                const double y = 3.5 + row * 4.5;
                painter.drawLine(QPointF(2, y), QPointF(14, y));
                painter.setBrush(ink);
                painter.drawEllipse(QPointF(knobs[row], y), 1.6, 1.6);
            }
        } else if (s == QLatin1String("checkmark.circle") || s == QLatin1String("exclamationmark.circle")) {
            // An outlined ring, with the tick or the exclamation inside it drawn in the same ink
            // pen. The name's first word picks which mark.
            painter.drawEllipse(QPointF(8, 8), 6.3, 6.3);
            if (s.startsWith(QLatin1String("checkmark"))) {
                check(painter, {8, 8.2}, 1);
            } else {
                exclamation(painter, {8, 8}, 6);
            }
        } else if (s == QLatin1String("checkmark.circle.fill") || s == QLatin1String("info.circle.fill")) {
            // A solid ink disc with no outline, and then the mark drawn over it in white. The info
            // mark is the exclamation turned over: a dot at y 4.6 above a stroke from 7 to 11.5.
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawEllipse(QPointF(8, 8), 7, 7);
            painter.setPen(knockout());
            if (s.startsWith(QLatin1String("checkmark"))) {
                check(painter, {8, 8.2}, 1.05);
            } else {
                painter.drawLine(QPointF(8, 7), QPointF(8, 11.5));
                painter.drawPoint(QPointF(8, 4.6));
            }
        } else if (s.endsWith(QLatin1String("shield")) || s.endsWith(QLatin1String("shield.fill"))) {
            // Filled shields are filled in ink and get a white mark, while outlined shields are
            // stroked and get an ink mark. A shield that is neither checkmark nor exclamationmark,
            // which here means lock.shield, gets a padlock: a thinner shackle arc over a filled
            // rounded body.
            const bool filled = s.endsWith(QLatin1String(".fill"));
            if (filled) {
                painter.fillPath(shield(), ink);
                painter.setPen(knockout());
            } else {
                painter.drawPath(shield());
            }
            if (s.startsWith(QLatin1String("checkmark"))) {
                check(painter, {8, 8}, 0.85);
            } else if (s.startsWith(QLatin1String("exclamationmark"))) {
                exclamation(painter, {8, 7.8}, 5.4);
            } else {
                painter.setPen(QPen(ink, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                // Qt's arc angles are in sixteenths of a degree, so 0 to 180 * 16 is the upper
                // half of the ellipse.
                painter.drawArc(QRectF(6.4, 4.8, 3.2, 3.6), 0, 180 * 16);
                painter.setBrush(ink);
                painter.drawRoundedRect(QRectF(5.5, 6.8, 5, 4), 0.8, 0.8);
            }
        } else if (s == QLatin1String("exclamationmark.triangle.fill")) {
            // The triangle is drawn with both the ink pen and the ink brush, so the round joins
            // soften its corners. The exclamation is then knocked out in white.
            QPainterPath triangle;
            triangle.moveTo(8, 1.5);
            triangle.lineTo(15, 14);
            triangle.lineTo(1, 14);
            triangle.closeSubpath();
            painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(ink);
            painter.drawPath(triangle);
            painter.setPen(knockout());
            exclamation(painter, {8, 8.8}, 6);
        } else if (s == QLatin1String("clock.arrow.circlepath")) {
            // The arc starts at 120 degrees and sweeps 300, leaving a 60-degree gap at the upper
            // left where the arrowhead polyline sits. The second polyline is the clock's hands.
            painter.drawArc(QRectF(2, 2, 12, 12), 120 * 16, 300 * 16);
            painter.drawPolyline(QPolygonF({{1.6, 3.6}, {3.2, 5.4}, {5.4, 4.4}}));
            painter.drawPolyline(QPolygonF({{8, 5}, {8, 8.3}, {10.3, 9.6}}));
        } else if (s == QLatin1String("arrow.uturn.backward.circle")) {
            // A ring with a U-shaped turn inside it, and an arrowhead on the turn's upper left
            // end.
            painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
            QPainterPath turn;
            turn.moveTo(5, 6.5);
            turn.lineTo(9, 6.5);
            turn.cubicTo(11.5, 6.5, 11.5, 11, 9, 11);
            turn.lineTo(7, 11);
            painter.drawPath(turn);
            painter.drawPolyline(QPolygonF({{6.6, 4.8}, {4.8, 6.5}, {6.6, 8.2}}));
        } else if (s == QLatin1String("sparkles")) {
            // Each star's four sides are quadratic curves pulled toward the centre, which gives a
            // four-pointed star with concave sides. There is one of radius 6 and a smaller one of
            // radius 3 to its upper right.
            const auto star = [&painter, &ink](QPointF centre, double radius) {
                QPainterPath path;
                path.moveTo(centre + QPointF(0, -radius));
                path.quadTo(centre, centre + QPointF(radius, 0));
                path.quadTo(centre, centre + QPointF(0, radius));
                path.quadTo(centre, centre + QPointF(-radius, 0));
                path.quadTo(centre, centre + QPointF(0, -radius));
                painter.fillPath(path, ink);
            };
            star({6.5, 9}, 6);
            star({12.5, 3.5}, 3);
        }
    }

    QString symbol_;
    QColor colour_;
};

} // namespace

bool draws(const QString& symbol) {
    return drawnSymbols().contains(symbol);
}

// Names that have no drawing here come from IconRegistry::icon, which is called without the
// colour. The colour therefore applies only to the symbols this file draws.
QIcon icon(const QString& symbol, const QColor& colour) {
    if (!draws(symbol)) {
        return IconRegistry::icon(symbol);
    }
    return QIcon(new SymbolEngine(symbol, colour));
}

void apply(QLabel* label, const QString& symbol, int size, const QColor& colour) {
    // The pixmap is made in device pixels and then tagged with the ratio, so it displays at size
    // logical pixels. For size 16 on a ratio-2 screen, it is 32 by 32 pixels shown as 16 by 16.
    const qreal ratio = label->devicePixelRatioF();
    QPixmap pixmap = icon(symbol, colour).pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    label->setPixmap(pixmap);
    // The fixed logical size makes layouts reserve exactly the symbol's square.
    label->setFixedSize(size, size);
    label->setProperty(IconRegistry::symbolProperty, symbol);
}

void apply(QAbstractButton* button, const QString& symbol, const QColor& colour) {
    // The button keeps the QIcon itself rather than a pixmap, so the engine redraws at whatever
    // size and mode the button asks for.
    button->setIcon(icon(symbol, colour));
    button->setProperty(IconRegistry::symbolProperty, symbol);
}

} // namespace orvella::CoolingSymbols
