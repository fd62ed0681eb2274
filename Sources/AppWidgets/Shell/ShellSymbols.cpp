// The shell's own symbols, drawn on the kit's 16-unit grid with a 1.5-unit round pen.
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Shell/ShellSymbols.hpp>
#include <QtCore/QEvent>
#include <QtCore/QHash>
#include <QtGui/QIconEngine>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella {

namespace {

using Drawing = void (*)(QPainter&, const QColor&);

// Screen y grows downward, so y is subtracted to count angles counterclockwise as Qt's arcs do;
// 90° at radius 4.2 from (8, 9.5) gives (8, 5.3).
QPointF onCircle(QPointF centre, double radius, double degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    return {centre.x() + radius * std::cos(radians), centre.y() - radius * std::sin(radians)};
}

// An arc from `start` degrees, counterclockwise for a positive sweep, as Qt counts angles.
void arc(QPainter& painter, QPointF centre, double radius, double start, double sweep) {
    // arcMoveTo starts the path at the arc's first point, so no line is drawn to it from the
    // origin.
    QPainterPath path;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
    painter.drawPath(path);
}

void dot(QPainter& painter, const QColor& ink, QPointF at, double radius) {
    // Saved and restored so the outline pen and empty brush stay in force for the strokes drawn
    // after the dot.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(at, radius, radius);
    painter.restore();
}

const QHash<QString, Drawing>& drawings() {
    // Built once, on first use; each captureless lambda converts to a Drawing and draws on the
    // 16-unit grid with the pen the engine set up.
    static const QHash<QString, Drawing> table{
        {QStringLiteral("app"),
         [](QPainter& painter, const QColor&) { painter.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 3, 3); }},
        {QStringLiteral("arrow.clockwise"),
         [](QPainter& painter, const QColor&) {
             // Open at the top right; the head at the top points the way round.
             arc(painter, {8, 8.5}, 5.5, 40, -310);
             // The head's tip at (8.3, 3.0) lies just right of the arc's end at the top, (8, 3.0),
             // where the clockwise sweep from 40° ends at 90°, leaving a gap between 40° and 90°.
             painter.drawPolyline(QPolygonF{{6.2, 1.2}, {8.3, 3.0}, {6.2, 4.8}});
         }},
        {QStringLiteral("gauge.with.dots.needle.50percent"),
         [](QPainter& painter, const QColor& ink) {
             const QPointF centre(8, 9.5);
             // From 210° clockwise to −30°, leaving the bottom 120° open.
             arc(painter, centre, 6.5, 210, -240);
             // Tick dots at radius 4.2, with none at 90° where the needle points.
             for (const double degrees : {180.0, 135.0, 45.0, 0.0}) {
                 dot(painter, ink, onCircle(centre, 4.2, degrees), 0.75);
             }
             // The needle points straight up, halfway along the dial.
             painter.drawLine(centre, QPointF(8, 4.8));
             dot(painter, ink, centre, 1.4);
         }},
        {QStringLiteral("chart.bar.xaxis"),
         [](QPainter& painter, const QColor& ink) {
             // Baseline under the bars, whose bottoms stop at 12.5 so they clear its 1.5-wide
             // stroke.
             painter.drawLine(QPointF(1.5, 14), QPointF(14.5, 14));
             painter.save();
             painter.setPen(Qt::NoPen);
             painter.setBrush(ink);
             painter.drawRoundedRect(QRectF(3, 8, 2.6, 4.5), 0.6, 0.6);
             painter.drawRoundedRect(QRectF(6.7, 3, 2.6, 9.5), 0.6, 0.6);
             painter.drawRoundedRect(QRectF(10.4, 5.5, 2.6, 7), 0.6, 0.6);
             painter.restore();
         }},
        {QStringLiteral("gearshape"),
         [](QPainter& painter, const QColor&) {
             const QPointF centre(8, 8);
             painter.drawEllipse(centre, 4.6, 4.6);
             painter.drawEllipse(centre, 1.8, 1.8);
             QPen tooth = painter.pen();
             // Teeth are 2.2 wide with flat caps, so each of the 8 ends square at radius 6.9,
             // spaced 45° apart and starting at 22.5°.
             tooth.setWidthF(2.2);
             tooth.setCapStyle(Qt::FlatCap);
             painter.setPen(tooth);
             for (int i = 0; i < 8; ++i) {
                 const double degrees = i * 45.0 + 22.5;
                 painter.drawLine(onCircle(centre, 4.6, degrees), onCircle(centre, 6.9, degrees));
             }
         }},
        {QStringLiteral("wave.3.right.circle"),
         [](QPainter& painter, const QColor& ink) {
             painter.drawEllipse(QPointF(8, 8), 6.6, 6.6);
             const QPointF source(5, 8);
             dot(painter, ink, source, 1.0);
             for (const double radius : {2.2, 3.8, 5.4}) {
                 // Each arc is centred on the dot and spans −42° to 42°, opening to the right.
                 arc(painter, source, radius, -42, 84);
             }
         }},
        {QStringLiteral("menubar.rectangle"),
         [](QPainter& painter, const QColor& ink) {
             painter.drawRoundedRect(QRectF(1.5, 3, 13, 10), 1.6, 1.6);
             painter.save();
             painter.setPen(Qt::NoPen);
             painter.setBrush(ink);
             // A filled band across the top 3 units stands for the bar itself.
             painter.drawRect(QRectF(1.5, 3, 13, 3));
             painter.restore();
         }},
        {QStringLiteral("square.and.arrow.up"),
         [](QPainter& painter, const QColor&) {
             // The tray leaves a gap at the top between x 5.5 and 10.5 for the arrow's shaft.
             painter.drawPolyline(
                 QPolygonF{{5.5, 6.5}, {3, 6.5}, {3, 14.5}, {13, 14.5}, {13, 6.5}, {10.5, 6.5}});
             painter.drawLine(QPointF(8, 1.5), QPointF(8, 10));
             painter.drawPolyline(QPolygonF{{5.4, 4.1}, {8, 1.5}, {10.6, 4.1}});
         }},
    };
    return table;
}

class ShellSymbolEngine : public QIconEngine {
public:
    ShellSymbolEngine(Drawing drawing, QColor colour) : drawing_(drawing), colour_(colour) {}

    QIconEngine* clone() const override { return new ShellSymbolEngine(drawing_, colour_); }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The drawing fills a centred square on the shorter side: for 32 × 24, side 24, shift (4,
        // 0), scale 1.5.
        const double side = std::min(size.width(), size.height());
        painter.translate((size.width() - side) / 2, (size.height() - side) / 2);
        painter.scale(side / 16.0, side / 16.0);
        const QColor ink = inkFor(mode);
        // The pen is 1.5 grid units wide, so 1.5 pixels at 16 pixels.
        painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        drawing_(painter, ink);
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // Draws at device resolution: a 16 × 16 rectangle at ratio 2 gets a 32 × 32 pixmap of
        // ratio 2, covering 16 × 16 logical units.
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), image);
    }

private:
    QColor inkFor(QIcon::Mode mode) const {
        // Without an explicit colour, the palette's button text is used, from the disabled group
        // for a disabled icon, so the symbol follows the theme.
        if (!colour_.isValid()) {
            return QApplication::palette().color(
                mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        }
        QColor ink = colour_;
        if (mode == QIcon::Disabled) {
            // An explicit colour is dimmed to 40% of its alpha when disabled: an opaque ink drops
            // to alpha 0.4.
            ink.setAlphaF(ink.alphaF() * 0.4F);
        }
        return ink;
    }

    Drawing drawing_;
    QColor colour_;
};

} // namespace

namespace ShellSymbols {

QIcon icon(const QString& symbol, const QColor& colour) {
    // Unknown names give a null Drawing; those, and names the kit's registry also draws, are left
    // to the registry.
    const Drawing drawing = drawings().value(symbol);
    if (drawing == nullptr || IconRegistry::draws(symbol)) {
        return IconRegistry::icon(symbol, colour);
    }
    return QIcon(new ShellSymbolEngine(drawing, colour));
}

bool draws(const QString& symbol) {
    // True when either this table or the registry can draw the symbol.
    return drawings().contains(symbol) || IconRegistry::draws(symbol);
}

void apply(QAbstractButton* button, const QString& symbol, const QColor& colour) {
    button->setIcon(icon(symbol, colour));
    // Records the symbol's name on the button under the registry's property, as SymbolImage does
    // for itself.
    button->setProperty(IconRegistry::symbolProperty, symbol);
}

} // namespace ShellSymbols

SymbolImage::SymbolImage(const QString& symbol, int size, QWidget* parent)
    : QLabel(parent), symbol_(symbol), size_(size) {
    // A square of `size` on each side, matching the pixmap drawn.
    setFixedSize(size, size);
    setProperty(IconRegistry::symbolProperty, symbol);
    // A picture beside a text that says it all.
    setAccessibleName(QString());
    draw();
}

// An invalid colour returns to the label's own window text colour.
void SymbolImage::setColour(const QColor& colour) {
    colour_ = colour;
    draw();
}

void SymbolImage::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // Redrawn on a palette or style change, so the default ink follows the theme.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        draw();
    }
}

void SymbolImage::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    // The pixel ratio is the screen's, known once shown.
    draw();
}

void SymbolImage::draw() {
    // The colour passed on is always valid, so this label's WindowText is used instead of the
    // engine's ButtonText fallback.
    const QColor ink = colour_.isValid() ? colour_ : palette().color(QPalette::WindowText);
    // A pixmap of size × ratio device pixels, sharp on high-density screens.
    setPixmap(ShellSymbols::icon(symbol_, ink).pixmap(QSize(size_, size_), devicePixelRatioF()));
}

} // namespace orvella
