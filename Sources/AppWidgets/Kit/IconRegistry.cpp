// The symbols' drawings and their theme names.
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <QtCore/QHash>
#include <QtGui/QIconEngine>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace orvella::IconRegistry {
namespace {

using Drawing = void (*)(QPainter&, const QColor&);

// The parts cut out of a filled shape are cleared, so whatever lies beneath shows through.
void knockout(QPainter& painter, double width) {
    // Clear mode stays set on the painter, so every stroke drawn after this call erases pixels to
    // transparency instead of drawing; the colour of the pen does not matter, only its width and
    // round ends.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
}

// Drawn on the 16-unit grid the engine scales to: the top point is at (8, 1.5), the shoulders at y
// 3.2 from x 2.5 to 13.5, and the bottom point at (8, 14.5). The path ends where it began, so
// fills and strokes meet.
QPainterPath shield() {
    QPainterPath path;
    path.moveTo(8, 1.5);
    path.cubicTo(10, 2.8, 12, 3.2, 13.5, 3.2);
    path.cubicTo(13.5, 9, 11.5, 12.5, 8, 14.5);
    path.cubicTo(4.5, 12.5, 2.5, 9, 2.5, 3.2);
    path.cubicTo(4, 3.2, 6, 2.8, 8, 1.5);
    return path;
}

// The three points are offsets from `at` times `scale`; at (8, 8.2) with scale 1 the stroke runs
// (5.4, 8.2), (7.2, 10.1), (10.8, 6.1).
void check(QPainter& painter, QPointF at, double scale) {
    painter.drawPolyline(QPolygonF(
        {at + QPointF(-2.6, 0) * scale, at + QPointF(-0.8, 1.9) * scale, at + QPointF(2.8, -2.1) * scale}));
}

// The bar runs from half the height above `at` to a fifth below it, and the dot sits half the
// height below; at (8, 8) with height 6 that is a bar from 5 to 9.2 and a dot at 11. With round
// caps the point becomes a round dot as wide as the pen.
void exclamation(QPainter& painter, QPointF at, double height) {
    painter.drawLine(at + QPointF(0, -height / 2), at + QPointF(0, height / 5));
    painter.drawPoint(at + QPointF(0, height / 2));
}

// The lens has centre (6.5, 6.5) and radius 4.5; the handle starts at (10, 10), about 4.95 from
// the centre, just beyond the rim. The horizontal bar makes the minus, and `plus` adds the
// vertical one.
void magnifier(QPainter& painter, bool plus) {
    painter.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
    painter.drawLine(QPointF(10, 10), QPointF(14, 14));
    painter.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
    if (plus) {
        painter.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
    }
}

// Three copies of a blade drawn from the origin, a third of a turn apart around the centre.
void fanBlades(QPainter& painter, const QPainterPath& blade) {
    // Each turn saves and restores the painter, so the translate and rotation do not build up from
    // one blade to the next; the blade's coordinates are relative to the centre (8, 8).
    for (int turn = 0; turn < 3; ++turn) {
        painter.save();
        painter.translate(8, 8);
        painter.rotate(120.0 * turn);
        painter.drawPath(blade);
        painter.restore();
    }
}

void circle(QPainter& painter) {
    painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
}

void filledCircle(QPainter& painter, const QColor& ink) {
    // With no pen, radius 7 reaches about as far as a radius 6.5 circle stroked with the 1.5 pen
    // (6.5 + 0.75).
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(8, 8), 7, 7);
}

void shieldWith(QPainter& painter, const QColor& ink, bool filled, void (*mark)(QPainter&)) {
    // Filled shields are painted in ink, then the mark is erased out of them; outlined shields are
    // stroked and the mark is drawn in the same pen.
    if (filled) {
        painter.fillPath(shield(), ink);
        knockout(painter, 1.6);
    } else {
        painter.drawPath(shield());
    }
    mark(painter);
}

void shieldCheck(QPainter& painter) {
    check(painter, {8, 8}, 0.85);
}

void shieldExclamation(QPainter& painter) {
    exclamation(painter, {8, 7.8}, 5.4);
}

QPointF onCircle(QPointF centre, double radius, double degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    // The sine is subtracted because y grows downward, so 90 degrees points up as in Qt's arc
    // angles: centre (8, 9.5), radius 4.2 and 45 degrees give about (10.97, 6.53).
    return {centre.x() + radius * std::cos(radians), centre.y() - radius * std::sin(radians)};
}

// An arc from `start` degrees, counterclockwise for a positive sweep, as Qt counts angles.
void arc(QPainter& painter, QPointF centre, double radius, double start, double sweep) {
    QPainterPath path;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Moving to the arc's start first keeps the path from drawing a line from its initial point
    // (0, 0) to the arc.
    path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
    painter.drawPath(path);
}

void dot(QPainter& painter, const QColor& ink, QPointF at, double radius) {
    // The pen and brush are saved and restored, so a dot leaves the caller's stroke settings as
    // they were.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(at, radius, radius);
    painter.restore();
}

const QHash<QString, Drawing>& drawings() {
    // Each drawing works in a 16 × 16 grid, with the pen and an empty brush already set by the
    // engine; the lambdas capture nothing, so they convert to plain function pointers. The table
    // is built once, on the first call.
    static const QHash<QString, Drawing> table{
        {QStringLiteral("chevron.left"),
         [](QPainter& p, const QColor&) {
             p.drawPolyline(QPolygonF({{10, 3}, {5, 8}, {10, 13}}));
         }},
        {QStringLiteral("chevron.right"),
         [](QPainter& p, const QColor&) {
             p.drawPolyline(QPolygonF({{6, 3}, {11, 8}, {6, 13}}));
         }},
        {QStringLiteral("minus.magnifyingglass"), [](QPainter& p, const QColor&) { magnifier(p, false); }},
        {QStringLiteral("plus.magnifyingglass"), [](QPainter& p, const QColor&) { magnifier(p, true); }},
        {QStringLiteral("dot.radiowaves.right"),
         [](QPainter& p, const QColor& ink) {
             p.setBrush(ink);
             p.drawEllipse(QPointF(4, 8), 1.6, 1.6);
             p.setBrush(Qt::NoBrush);
             // drawArc counts angles in sixteenths of a degree: each wave starts at -50 degrees
             // and sweeps 100, so it is centred on the right of its box.
             p.drawArc(QRectF(1, 3, 10, 10), -50 * 16, 100 * 16);
             p.drawArc(QRectF(-2, 0, 16, 16), -50 * 16, 100 * 16);
         }},
        {QStringLiteral("arrow.counterclockwise"),
         [](QPainter& p, const QColor&) {
             // Starts at 100 degrees and sweeps 290 counterclockwise, ending at 30 degrees and
             // leaving a 70-degree gap at the top.
             p.drawArc(QRectF(2.5, 2.5, 11, 11), 100 * 16, 290 * 16);
             p.drawPolyline(QPolygonF({{2.5, 2.5}, {5.5, 3.5}, {4.5, 6.5}}));
         }},
        {QStringLiteral("clock"),
         [](QPainter& p, const QColor&) {
             p.drawEllipse(QPointF(8, 8), 6, 6);
             p.drawPolyline(QPolygonF({{8, 4.5}, {8, 8}, {10.5, 9.5}}));
         }},
        {QStringLiteral("xmark"),
         [](QPainter& p, const QColor&) {
             p.drawLine(QPointF(4, 4), QPointF(12, 12));
             p.drawLine(QPointF(12, 4), QPointF(4, 12));
         }},
        {QStringLiteral("thermometer"),
         [](QPainter& p, const QColor&) {
             p.drawRoundedRect(QRectF(6.5, 1.5, 3, 9), 1.5, 1.5);
             p.drawEllipse(QPointF(8, 12), 2.5, 2.5);
         }},
        {QStringLiteral("thermometer.medium"),
         [](QPainter& p, const QColor& ink) {
             p.drawRoundedRect(QRectF(6.5, 1.5, 3, 9.5), 1.5, 1.5);
             // The brush fills the bulb below the outlined tube; the line drawn next is stroked
             // only, since brushes do not apply to lines.
             p.setBrush(ink);
             p.drawEllipse(QPointF(8, 12.5), 2.5, 2.5);
             p.drawLine(QPointF(8, 6), QPointF(8, 11));
         }},
        {QStringLiteral("cpu"),
         [](QPainter& p, const QColor&) {
             p.drawRoundedRect(QRectF(4, 4, 8, 8), 1.5, 1.5);
             // Three pins at 6, 8 and 10 stick out on each of the four sides of the body.
             for (const double at : {6.0, 8.0, 10.0}) {
                 p.drawLine(QPointF(at, 1.5), QPointF(at, 4));
                 p.drawLine(QPointF(at, 12), QPointF(at, 14.5));
                 p.drawLine(QPointF(1.5, at), QPointF(4, at));
                 p.drawLine(QPointF(12, at), QPointF(14.5, at));
             }
         }},
        {QStringLiteral("fan"),
         [](QPainter& p, const QColor&) {
             QPainterPath blade;
             // The blade starts at the origin, which fanBlades moves to the centre.
             blade.moveTo(0, 0);
             blade.cubicTo(1, -6, 5, -6, 4, -2);
             fanBlades(p, blade);
             p.drawEllipse(QPointF(8, 8), 1.2, 1.2);
         }},
        {QStringLiteral("fan.fill"),
         [](QPainter& p, const QColor& ink) {
             QPainterPath blade;
             blade.moveTo(0, 0);
             blade.cubicTo(-3.5, -2, -2.5, -7, 0.5, -7);
             blade.cubicTo(3, -7, 2.5, -3, 0, 0);
             // The blades are filled without a pen so their fill stays exact; the saved pen comes
             // back to stroke the hub, which the brush still fills.
             const QPen pen = p.pen();
             p.setPen(Qt::NoPen);
             p.setBrush(ink);
             fanBlades(p, blade);
             p.setPen(pen);
             p.drawEllipse(QPointF(8, 8), 1.6, 1.6);
         }},
        {QStringLiteral("rectangle.fill"),
         [](QPainter& p, const QColor& ink) {
             // With the pen still set, the rectangle is both filled and stroked, so it reaches
             // 0.75 past its rectangle on each side.
             p.setBrush(ink);
             p.drawRoundedRect(QRectF(2, 4, 12, 8), 1.5, 1.5);
         }},
        {QStringLiteral("app.fill"),
         [](QPainter& p, const QColor& ink) {
             p.setBrush(ink);
             p.drawRoundedRect(QRectF(2, 2, 12, 12), 3, 3);
         }},
        {QStringLiteral("apple.logo"),
         [](QPainter& p, const QColor& ink) {
             QPainterPath body;
             body.moveTo(8, 5.2);
             body.cubicTo(10.5, 3.6, 13.6, 4.6, 13.8, 7.8);
             body.cubicTo(14, 11.5, 11, 15, 9.6, 14.6);
             body.cubicTo(8.8, 14.4, 7.2, 14.4, 6.4, 14.6);
             body.cubicTo(5, 15, 2, 11.5, 2.2, 7.8);
             body.cubicTo(2.4, 4.6, 5.5, 3.6, 8, 5.2);
             // fillPath paints with the ink alone and no pen, so body and leaf keep their exact
             // outlines.
             p.fillPath(body, ink);
             QPainterPath leaf;
             leaf.moveTo(8.2, 4.2);
             leaf.cubicTo(8.2, 2.4, 9.4, 1.2, 11, 1.2);
             leaf.cubicTo(11, 2.8, 9.8, 4.2, 8.2, 4.2);
             p.fillPath(leaf, ink);
         }},
        {QStringLiteral("leaf.fill"),
         [](QPainter& p, const QColor& ink) {
             QPainterPath leaf;
             leaf.moveTo(3, 13);
             leaf.cubicTo(2, 6, 6, 2.5, 14, 2);
             leaf.cubicTo(13.5, 10, 10, 14, 3, 13);
             p.fillPath(leaf, ink);
             // The line drawn after the knockout is erased from the leaf, leaving a transparent
             // vein.
             knockout(p, 1.6);
             p.drawLine(QPointF(4.5, 11.5), QPointF(10, 6));
         }},
        {QStringLiteral("scale.3d"),
         [](QPainter& p, const QColor& ink) {
             const QPointF centre(8, 9);
             const std::array<QPointF, 3> ends{QPointF(8, 2.5), QPointF(2.5, 12.5), QPointF(13.5, 12.5)};
             // The spokes are drawn before the dots, so the filled dots cover the spokes' ends.
             for (const QPointF end : ends) {
                 p.drawLine(centre, end);
             }
             p.setBrush(ink);
             for (const QPointF end : ends) {
                 p.drawEllipse(end, 1.3, 1.3);
             }
         }},
        {QStringLiteral("snowflake"),
         [](QPainter& p, const QColor&) {
             for (int arm = 0; arm < 3; ++arm) {
                 p.save();
                 p.translate(8, 8);
                 p.rotate(60.0 * arm);
                 p.drawLine(QPointF(0, -6.5), QPointF(0, 6.5));
                 for (const double end : {-1.0, 1.0}) {
                     p.drawPolyline(
                         QPolygonF({QPointF(-2, end * 6.2), QPointF(0, end * 4.2), QPointF(2, end * 6.2)}));
                 }
                 p.restore();
             }
         }},
        {QStringLiteral("slider.horizontal.3"),
         [](QPainter& p, const QColor& ink) {
             const std::array<double, 3> knobs{10, 5, 11.5};
             for (std::size_t row = 0; row < knobs.size(); ++row) {
                 // The rows sit at y 3.5, 8 and 12.5, with each row's knob at its own x from
                 // `knobs`.
                 const double y = 3.5 + static_cast<double>(row) * 4.5;
                 p.setBrush(Qt::NoBrush);
                 p.drawLine(QPointF(2, y), QPointF(14, y));
                 p.setBrush(ink);
                 p.drawEllipse(QPointF(knobs[row], y), 1.6, 1.6);
             }
         }},
        {QStringLiteral("checkmark.circle"),
         [](QPainter& p, const QColor&) {
             p.drawEllipse(QPointF(8, 8), 6.3, 6.3);
             check(p, {8, 8.2}, 1);
         }},
        {QStringLiteral("exclamationmark.circle"),
         [](QPainter& p, const QColor&) {
             p.drawEllipse(QPointF(8, 8), 6.3, 6.3);
             exclamation(p, {8, 8}, 6);
         }},
        {QStringLiteral("checkmark.circle.fill"),
         [](QPainter& p, const QColor& ink) {
             filledCircle(p, ink);
             // After the disc is filled, the check is cut out of it and shows whatever lies
             // beneath.
             knockout(p, 1.7);
             check(p, {8, 8.2}, 1.05);
         }},
        {QStringLiteral("info.circle.fill"),
         [](QPainter& p, const QColor& ink) {
             filledCircle(p, ink);
             knockout(p, 1.6);
             p.drawLine(QPointF(8, 7), QPointF(8, 11.5));
             // With the knockout pen, the point erases a round dot as wide as the pen.
             p.drawPoint(QPointF(8, 4.6));
         }},
        {QStringLiteral("info.circle"),
         [](QPainter& p, const QColor&) {
             circle(p);
             p.drawLine(QPointF(8, 7.2), QPointF(8, 11.5));
             p.drawPoint(QPointF(8, 4.8));
         }},
        {QStringLiteral("questionmark.circle"),
         [](QPainter& p, const QColor&) {
             circle(p);
             QPainterPath hook;
             hook.moveTo(5.8, 6.3);
             hook.cubicTo(5.8, 3.6, 10.4, 3.6, 10.4, 6.2);
             hook.cubicTo(10.4, 8, 8, 8, 8, 9.6);
             p.drawPath(hook);
             p.drawPoint(QPointF(8, 11.8));
         }},
        {QStringLiteral("checkmark.shield"),
         [](QPainter& p, const QColor& ink) { shieldWith(p, ink, false, shieldCheck); }},
        {QStringLiteral("checkmark.shield.fill"),
         [](QPainter& p, const QColor& ink) { shieldWith(p, ink, true, shieldCheck); }},
        {QStringLiteral("exclamationmark.shield"),
         [](QPainter& p, const QColor& ink) { shieldWith(p, ink, false, shieldExclamation); }},
        {QStringLiteral("exclamationmark.shield.fill"),
         [](QPainter& p, const QColor& ink) { shieldWith(p, ink, true, shieldExclamation); }},
        {QStringLiteral("lock.shield"),
         [](QPainter& p, const QColor& ink) {
             p.drawPath(shield());
             // A thinner pen draws the shackle as the upper half of an ellipse (0 to 180 degrees);
             // the body is then filled and stroked in that pen.
             p.setPen(QPen(ink, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawArc(QRectF(6.4, 4.8, 3.2, 3.6), 0, 180 * 16);
             p.setBrush(ink);
             p.drawRoundedRect(QRectF(5.5, 6.8, 5, 4), 0.8, 0.8);
         }},
        {QStringLiteral("exclamationmark.triangle.fill"),
         [](QPainter& p, const QColor& ink) {
             QPainterPath triangle;
             triangle.moveTo(8, 1.5);
             triangle.lineTo(15, 14);
             triangle.lineTo(1, 14);
             // Closing the path lets the round join meet at the starting corner instead of leaving
             // two caps.
             triangle.closeSubpath();
             p.setBrush(ink);
             p.drawPath(triangle);
             knockout(p, 1.6);
             exclamation(p, {8, 8.8}, 6);
         }},
        {QStringLiteral("exclamationmark.octagon.fill"),
         [](QPainter& p, const QColor& ink) {
             p.setBrush(ink);
             QPolygonF octagon;
             // Eight corners with the flat sides at 1.5 and 14.5 on each axis; the polygon is
             // filled with the ink and stroked in the pen.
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
             p.drawPolygon(octagon);
             // The bar and dot drawn after the knockout are erased from the octagon.
             knockout(p, 1.8);
             p.drawLine(QPointF(8, 4.5), QPointF(8, 8.8));
             p.drawPoint(QPointF(8, 11.5));
         }},
        {QStringLiteral("clock.arrow.circlepath"),
         [](QPainter& p, const QColor&) {
             // The arc runs 300 degrees counterclockwise from 120 degrees and ends at 60, leaving
             // its gap at the top; the first polyline sits at the upper left and the second is the
             // clock's hands.
             p.drawArc(QRectF(2, 2, 12, 12), 120 * 16, 300 * 16);
             p.drawPolyline(QPolygonF({{1.6, 3.6}, {3.2, 5.4}, {5.4, 4.4}}));
             p.drawPolyline(QPolygonF({{8, 5}, {8, 8.3}, {10.3, 9.6}}));
         }},
        {QStringLiteral("arrow.uturn.backward.circle"),
         [](QPainter& p, const QColor&) {
             p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
             QPainterPath turn;
             turn.moveTo(5, 6.5);
             turn.lineTo(9, 6.5);
             turn.cubicTo(11.5, 6.5, 11.5, 11, 9, 11);
             turn.lineTo(7, 11);
             p.drawPath(turn);
             p.drawPolyline(QPolygonF({{6.6, 4.8}, {4.8, 6.5}, {6.6, 8.2}}));
         }},
        {QStringLiteral("sparkles"),
         [](QPainter& p, const QColor& ink) {
             // Each of the four quadratic curves has the centre as its control point, which bends
             // the sides inward into a four-pointed star; fillPath leaves it without an outline.
             const auto star = [&p, &ink](QPointF centre, double radius) {
                 QPainterPath path;
                 path.moveTo(centre + QPointF(0, -radius));
                 path.quadTo(centre, centre + QPointF(radius, 0));
                 path.quadTo(centre, centre + QPointF(0, radius));
                 path.quadTo(centre, centre + QPointF(-radius, 0));
                 path.quadTo(centre, centre + QPointF(0, -radius));
                 p.fillPath(path, ink);
             };
             star({6.5, 9}, 6);
             star({12.5, 3.5}, 3);
         }},
        {QStringLiteral("plus"),
         [](QPainter& p, const QColor&) {
             p.drawLine(QPointF(8, 3), QPointF(8, 13));
             p.drawLine(QPointF(3, 8), QPointF(13, 8));
         }},
        {QStringLiteral("minus.circle"),
         [](QPainter& p, const QColor&) {
             p.drawEllipse(QPointF(8, 8), 6, 6);
             p.drawLine(QPointF(5, 8), QPointF(11, 8));
         }},
        {QStringLiteral("ellipsis"),
         [](QPainter& p, const QColor& ink) {
             // No pen, so each dot is exactly 1.4 in radius.
             p.setPen(Qt::NoPen);
             p.setBrush(ink);
             for (const double x : {3.5, 8.0, 12.5}) {
                 p.drawEllipse(QPointF(x, 8), 1.4, 1.4);
             }
         }},
        {QStringLiteral("point.topleft.down.curvedto.point.bottomright.up"),
         [](QPainter& p, const QColor& ink) {
             // A curve falling from the top left, then rising to the bottom right's point.
             p.setBrush(ink);
             p.drawEllipse(QPointF(3, 3.5), 1.5, 1.5);
             p.drawEllipse(QPointF(13, 12.5), 1.5, 1.5);
             p.setBrush(Qt::NoBrush);
             QPainterPath curve;
             curve.moveTo(3, 5.5);
             // The control points at (4, 14) and (11, 2) pull the curve down and then up between
             // the two dots.
             curve.cubicTo(4, 14, 11, 2, 13, 10.5);
             p.drawPath(curve);
         }},
        {QStringLiteral("memorychip"),
         [](QPainter& p, const QColor&) {
             p.drawRoundedRect(QRectF(2, 4.5, 12, 7), 1, 1);
             for (const double x : {4.5, 7.0, 9.5, 12.0}) {
                 p.drawLine(QPointF(x, 11.5), QPointF(x, 14));
             }
             // The brush is empty here, so the chip's die is an outline only.
             p.drawRect(QRectF(5, 6.8, 6, 2.4));
         }},
        {QStringLiteral("waveform.badge.magnifyingglass"),
         [](QPainter& p, const QColor&) {
             // The zigzag stops at x 8.5, short of the lens's left side at x 8, and the handle
             // starts on the lens's rim.
             p.drawPolyline(QPolygonF({{1, 8}, {3, 8}, {4.5, 4}, {6, 12}, {7.5, 6}, {8.5, 8}}));
             p.drawEllipse(QPointF(11, 9.5), 3, 3);
             p.drawLine(QPointF(13.2, 11.7), QPointF(15, 13.5));
         }},
        {QStringLiteral("app"),
         [](QPainter& p, const QColor&) { p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 3, 3); }},
        {QStringLiteral("arrow.clockwise"),
         [](QPainter& p, const QColor&) {
             // Open at the top right; the head at the top points the way round.
             arc(p, {8, 8.5}, 5.5, 40, -310);
             p.drawPolyline(QPolygonF{{6.2, 1.2}, {8.3, 3.0}, {6.2, 4.8}});
         }},
        {QStringLiteral("gauge.with.dots.needle.50percent"),
         [](QPainter& p, const QColor& ink) {
             const QPointF centre(8, 9.5);
             // The dial runs 240 degrees clockwise from 210 to -30, leaving its gap at the bottom.
             arc(p, centre, 6.5, 210, -240);
             // Dots mark 180, 135, 45 and 0 degrees; none is at 90, where the needle points
             // straight up from the centre.
             for (const double degrees : {180.0, 135.0, 45.0, 0.0}) {
                 dot(p, ink, onCircle(centre, 4.2, degrees), 0.75);
             }
             p.drawLine(centre, QPointF(8, 4.8));
             dot(p, ink, centre, 1.4);
         }},
        {QStringLiteral("chart.bar.xaxis"),
         [](QPainter& p, const QColor& ink) {
             p.drawLine(QPointF(1.5, 14), QPointF(14.5, 14));
             // The bars are filled without a pen inside a save and restore, so the axis keeps the
             // stroking pen.
             p.save();
             p.setPen(Qt::NoPen);
             p.setBrush(ink);
             p.drawRoundedRect(QRectF(3, 8, 2.6, 4.5), 0.6, 0.6);
             p.drawRoundedRect(QRectF(6.7, 3, 2.6, 9.5), 0.6, 0.6);
             p.drawRoundedRect(QRectF(10.4, 5.5, 2.6, 7), 0.6, 0.6);
             p.restore();
         }},
        {QStringLiteral("gearshape"),
         [](QPainter& p, const QColor&) {
             const QPointF centre(8, 8);
             p.drawEllipse(centre, 4.6, 4.6);
             p.drawEllipse(centre, 1.8, 1.8);
             QPen tooth = p.pen();
             // Wide, flat-capped strokes make square teeth: eight of them, 45 degrees apart and
             // offset by 22.5, each from radius 4.6 to 6.9.
             tooth.setWidthF(2.2);
             tooth.setCapStyle(Qt::FlatCap);
             p.setPen(tooth);
             for (int i = 0; i < 8; ++i) {
                 const double degrees = i * 45.0 + 22.5;
                 p.drawLine(onCircle(centre, 4.6, degrees), onCircle(centre, 6.9, degrees));
             }
         }},
        {QStringLiteral("wave.3.right.circle"),
         [](QPainter& p, const QColor& ink) {
             p.drawEllipse(QPointF(8, 8), 6.6, 6.6);
             const QPointF source(5, 8);
             dot(p, ink, source, 1.0);
             for (const double radius : {2.2, 3.8, 5.4}) {
                 // Three arcs from -42 to 42 degrees, all around the same dot, form the waves.
                 arc(p, source, radius, -42, 84);
             }
         }},
        {QStringLiteral("menubar.rectangle"),
         [](QPainter& p, const QColor& ink) {
             p.drawRoundedRect(QRectF(1.5, 3, 13, 10), 1.6, 1.6);
             p.save();
             p.setPen(Qt::NoPen);
             p.setBrush(ink);
             // The filled band covers the top 3 units of the outline, the bar across the top.
             p.drawRect(QRectF(1.5, 3, 13, 3));
             p.restore();
         }},
        {QStringLiteral("sidebar.left"),
         [](QPainter& p, const QColor&) {
             p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
             p.drawLine(QPointF(6, 2.5), QPointF(6, 13.5));
             p.drawLine(QPointF(3.3, 5.5), QPointF(4.2, 5.5));
             p.drawLine(QPointF(3.3, 7.8), QPointF(4.2, 7.8));
         }},
        {QStringLiteral("square.and.arrow.up"),
         [](QPainter& p, const QColor&) {
             // The tray is open at the top between x 5.5 and 10.5, where the arrow's shaft rises.
             p.drawPolyline(QPolygonF{{5.5, 6.5}, {3, 6.5}, {3, 14.5}, {13, 14.5}, {13, 6.5}, {10.5, 6.5}});
             p.drawLine(QPointF(8, 1.5), QPointF(8, 10));
             p.drawPolyline(QPolygonF{{5.4, 4.1}, {8, 1.5}, {10.6, 4.1}});
         }},
    };
    return table;
}

const QHash<QString, QString>& themeNames() {
    // Only these symbols have a theme name; every other symbol is always drawn by the engine
    // below.
    static const QHash<QString, QString> names{
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("minus.magnifyingglass"), QStringLiteral("zoom-out")},
        {QStringLiteral("plus.magnifyingglass"), QStringLiteral("zoom-in")},
        {QStringLiteral("dot.radiowaves.right"), QStringLiteral("network-wireless")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("clock"), QStringLiteral("appointment-soon")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("thermometer"), QStringLiteral("temperature-normal")},
        {QStringLiteral("cpu"), QStringLiteral("cpu")},
        {QStringLiteral("fan"), QStringLiteral("fan")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("minus.circle"), QStringLiteral("list-remove")},
    };
    return names;
}

// Draws into a transparent image first, so that the cut-outs clear only the symbol's own pixels.
class SymbolEngine : public QIconEngine {
public:
    // An invalid colour means the symbol follows the application palette.
    SymbolEngine(QString symbol, QColor colour) : symbol_(std::move(symbol)), colour_(colour) {}

    QIconEngine* clone() const override { return new SymbolEngine(symbol_, colour_); }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        // The size is in device pixels; paint passes the logical size times the ratio.
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double side = std::min(size.width(), size.height());
        // The symbol is drawn in the centred square of the smaller side: a 40 × 32 pixmap gives
        // side 32, a shift of (4, 0) and a scale of 2.
        painter.translate((size.width() - side) / 2, (size.height() - side) / 2);
        painter.scale(side / 16.0, side / 16.0);
        const QColor ink = inkFor(mode);
        // The default pen every drawing starts with: 1.5 units wide, with round ends and joins.
        painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // An unknown symbol yields a null function pointer and is drawn as a plain circle of
        // radius 5.
        const Drawing drawing = drawings().value(symbol_);
        if (drawing != nullptr) {
            drawing(painter, ink);
        } else {
            painter.drawEllipse(QPointF(8, 8), 5, 5);
        }
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // Without a paint device the ratio is taken as 1.
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        // A 16 × 16 rectangle at ratio 2 is rendered as a 32 × 32 pixmap tagged with ratio 2, so
        // it covers 16 × 16 logical pixels sharply.
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), image);
    }

private:
    QColor inkFor(QIcon::Mode mode) const {
        // With no colour of its own, the ink is the palette's button text, from the disabled group
        // for disabled icons and the active group for every other mode.
        if (!colour_.isValid()) {
            const QPalette palette = QApplication::palette();
            return palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                 QPalette::ButtonText);
        }
        QColor ink = colour_;
        if (mode == QIcon::Disabled) {
            // An explicit colour keeps 40% of its alpha when disabled.
            ink.setAlphaF(ink.alphaF() * 0.4F);
        }
        return ink;
    }

    QString symbol_;
    QColor colour_;
};

} // namespace

bool draws(const QString& symbol) {
    // True only for symbols in the drawing table, whether or not they have a theme name.
    return drawings().contains(symbol);
}

QString themeName(const QString& symbol) {
    // An empty string for a symbol with no theme name.
    return themeNames().value(symbol);
}

QIcon icon(const QString& symbol, const QColor& colour) {
    const QString name = themeName(symbol);
    // A theme icon is used only when no colour is asked for, the symbol has a theme name and the
    // current theme has that icon; in every other case the symbol is drawn.
    if (!colour.isValid() && !name.isEmpty() && QIcon::hasThemeIcon(name)) {
        return QIcon::fromTheme(name);
    }
    // QIcon takes ownership of the engine.
    return QIcon(new SymbolEngine(symbol, colour));
}

void apply(QLabel* label, const QString& symbol, int size, const QColor& colour) {
    // The pixmap is drawn for the label's screen; its logical size is size × size.
    label->setPixmap(icon(symbol, colour).pixmap(QSize(size, size), label->devicePixelRatioF()));
    // The label records which symbol it shows, under the registry's symbolProperty.
    label->setProperty(symbolProperty, symbol);
}

void apply(QAbstractButton* button, const QString& symbol, const QColor& colour) {
    // The button gets the icon itself rather than a pixmap, so the engine paints at the button's
    // size and in its disabled mode when the button is disabled.
    button->setIcon(icon(symbol, colour));
    button->setProperty(symbolProperty, symbol);
}

} // namespace orvella::IconRegistry
