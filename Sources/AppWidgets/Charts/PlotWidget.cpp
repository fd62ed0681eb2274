// Painting a plot scene with QPainter: marks clipped to the plot area, axes and labels around it.
#include <AppWidgets/Charts/PlotWidget.hpp>
#include <QtCore/QEvent>
#include <QtCore/QMetaMethod>
#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace orvella {
namespace {

QColor resolve(const PlotColour& colour, const QPalette& palette) {
    QColor result = colour.role == PlotColour::Role::secondaryText
                        ? palette.color(QPalette::PlaceholderText)
                        : QColor::fromRgb(static_cast<QRgb>(colour.rgb | 0xFF000000U));
    result.setAlphaF(static_cast<float>(result.alphaF() * colour.opacity));
    return result;
}

QPointF vertex(const PlotPath& path, std::size_t index) {
    return index == 0 ? path.start : path.elements[index - 1].end;
}

// The path from vertex `first` to vertex `last`.
QPainterPath painterPath(const PlotPath& path, std::size_t first, std::size_t last) {
    QPainterPath result(vertex(path, first));
    for (std::size_t i = first; i < last; ++i) {
        const PlotPath::Element& element = path.elements[i];
        if (element.kind == PlotPath::Element::Kind::cubic) {
            result.cubicTo(element.control1, element.control2, element.end);
        } else {
            result.lineTo(element.end);
        }
    }
    return result;
}

QPainterPath painterPath(const PlotPath& path) {
    return painterPath(path, 0, path.elements.size());
}

// The path's vertices, when it has straight segments only: QPainter draws a polyline far faster than a
// general path.
std::optional<QPolygonF> polyline(const PlotPath& path) {
    QPolygonF result;
    result.reserve(static_cast<qsizetype>(path.elements.size() + 1));
    result << path.start;
    for (const PlotPath::Element& element : path.elements) {
        if (element.kind != PlotPath::Element::Kind::line) {
            return std::nullopt;
        }
        result << element.end;
    }
    return result;
}

// Whether no part of the path goes back leftwards: vertices in order of x, and curve control points
// between the x of their segment's ends.
bool runsRightwards(const PlotPath& path) {
    QPointF previous = path.start;
    for (const PlotPath::Element& element : path.elements) {
        if (!(element.end.x() >= previous.x())) {
            return false;
        }
        if (element.kind == PlotPath::Element::Kind::cubic) {
            for (const QPointF& control : {element.control1, element.control2}) {
                if (!(control.x() >= previous.x() && control.x() <= element.end.x())) {
                    return false;
                }
            }
        }
        previous = element.end;
    }
    return true;
}

// Vertices per strip when a long line is stroked in strips.
constexpr std::size_t stripVertices = 256;

// Strokes a long line that runs rightwards in vertical strips, each from only the vertices that reach into
// it. The rasterizer's time grows faster than the outline it fills, and a strip's pixels are covered by
// the very same outline edges either way (the strip's own vertices and those within a stroke's reach of
// it), so the picture stays the same. The painter's clip must be `clip`.
void strokeLine(QPainter& painter, const PlotPath& path, const QRectF& clip) {
    const std::size_t vertices = path.elements.size() + 1;
    const std::optional<QPolygonF> points = polyline(path);
    const auto stroke = [&](std::size_t first, std::size_t last) {
        if (points) {
            painter.drawPolyline(points->constData() + first, static_cast<int>(last - first + 1));
        } else {
            painter.drawPath(painterPath(path, first, last));
        }
    };
    if (vertices <= 2 * stripVertices || !runsRightwards(path)) {
        stroke(0, vertices - 1);
        return;
    }
    // How far a stroke reaches from its centre line: half its width, or a miter's length at most.
    const QPen pen = painter.pen();
    const double reach = pen.widthF() * (std::max(pen.miterLimit(), 1.0) + 1) + 2;
    const double outside = 1e9;
    const auto firstAtOrAfter = [&](double x) {
        std::size_t low = 0;
        std::size_t high = vertices;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (vertex(path, middle).x() < x) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low;
    };
    double left = -outside;
    for (std::size_t end = stripVertices; left < outside; end += stripVertices) {
        // Whole pixel columns, so that every pixel lies in exactly one strip.
        const double right = end + stripVertices < vertices ? std::floor(vertex(path, end).x()) : outside;
        if (!(right > left)) {
            continue;
        }
        const std::size_t first = std::max<std::size_t>(firstAtOrAfter(left - reach), 1) - 1;
        const std::size_t last = std::min(firstAtOrAfter(right + reach), vertices - 1);
        painter.setClipRect(clip);
        painter.setClipRect(QRectF(QPointF(left, -outside), QPointF(right, outside)), Qt::IntersectClip);
        if (last > first) {
            stroke(first, last);
        }
        left = right;
    }
    painter.setClipRect(clip);
}

} // namespace

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PlotWidget::setSpec(PlotSpec description) {
    spec_ = std::move(description);
    invalidate();
}

PlotTextMetrics PlotWidget::textMetrics(const QFont& font) {
    const QFontMetricsF metrics(font);
    return PlotTextMetrics{[metrics](const QString& text) { return metrics.horizontalAdvance(text); },
                           metrics.height(), metrics.ascent()};
}

QFont PlotWidget::labelFont() const {
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    return small;
}

const PlotLayout& PlotWidget::plotLayout() const {
    if (!layout_) {
        layout_ = layOutPlot(spec_, QSizeF(size()), textMetrics(labelFont()), locale());
    }
    return *layout_;
}

const PlotScene& PlotWidget::scene() const {
    if (!scene_) {
        scene_ = buildPlotScene(spec_, plotLayout(), textMetrics(labelFont()), locale());
    }
    return *scene_;
}

void PlotWidget::invalidate() {
    scene_.reset();
    layout_.reset();
    update();
    // With nobody placed over the plot, even its area waits for the next paint; whoever connects later
    // hears of the area at the next change.
    if (!isSignalConnected(QMetaMethod::fromSignal(&PlotWidget::plotRectChanged))) {
        lastPlotRect_ = QRectF();
        return;
    }
    const QRectF plot = plotRect();
    if (plot != lastPlotRect_) {
        lastPlotRect_ = plot;
        emit plotRectChanged(plot);
    }
}

void PlotWidget::resizeEvent(QResizeEvent*) {
    invalidate();
}

void PlotWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LocaleChange) {
        invalidate();
    }
    QWidget::changeEvent(event);
}

void PlotWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(labelFont());
    paintScene(painter, scene(), palette());
    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void PlotWidget::paintScene(QPainter& painter, const PlotScene& scene, const QPalette& palette) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = scene.plotRect;
    QColor grid = palette.color(QPalette::WindowText);
    grid.setAlphaF(0.12F);
    QColor text = palette.color(QPalette::WindowText);
    text.setAlphaF(0.7F);

    // Grid lines and axis labels outside the clip.
    painter.setPen(QPen(grid, 1));
    for (const PlotTick& tick : scene.yTicks) {
        painter.drawLine(QPointF(plot.left(), tick.position), QPointF(plot.right(), tick.position));
    }
    for (const PlotTick& tick : scene.xTicks) {
        painter.drawLine(QPointF(tick.position, plot.top()), QPointF(tick.position, plot.bottom() + 3));
    }
    const QFontMetricsF metrics(painter.font());
    painter.setPen(text);
    for (const PlotTick& tick : scene.yTicks) {
        const double width = metrics.horizontalAdvance(tick.label);
        painter.drawText(QPointF(plot.left() - 6 - width, tick.position + metrics.ascent() / 2 - 1),
                         tick.label);
    }
    for (const PlotTick& tick : scene.xTicks) {
        const double width = metrics.horizontalAdvance(tick.label);
        const double x =
            std::clamp(tick.position - width / 2, 0.0, std::max(0.0, scene.bounds.right() - width));
        painter.drawText(QPointF(x, plot.bottom() + 4 + metrics.ascent()), tick.label);
    }

    painter.save();
    painter.setClipRect(plot);
    painter.setPen(Qt::NoPen);
    // Bands that touch are painted as one rectangle: translucent neighbours would show seams where they meet.
    for (std::size_t i = 0; i < scene.bands.size();) {
        QRectF merged = scene.bands[i].rect;
        std::size_t next = i + 1;
        while (next < scene.bands.size() && scene.bands[next].colour == scene.bands[i].colour &&
               scene.bands[next].rect.top() == merged.top() &&
               scene.bands[next].rect.bottom() == merged.bottom() &&
               scene.bands[next].rect.left() <= merged.right() &&
               scene.bands[next].rect.left() >= merged.left()) {
            merged.setRight(std::max(merged.right(), scene.bands[next].rect.right()));
            ++next;
        }
        painter.fillRect(merged, resolve(scene.bands[i].colour, palette));
        i = next;
    }
    for (const PlotArea& area : scene.areas) {
        QLinearGradient gradient(QPointF(0, area.topY), QPointF(0, area.bottomY));
        gradient.setColorAt(0, resolve(area.top, palette));
        gradient.setColorAt(1, resolve(area.bottom, palette));
        painter.fillPath(painterPath(area.path), gradient);
    }
    painter.setBrush(Qt::NoBrush);
    for (const PlotLine& line : scene.lines) {
        painter.setPen(QPen(resolve(line.colour, palette), line.width, Qt::SolidLine,
                            line.squareCorners ? Qt::SquareCap : Qt::RoundCap,
                            line.squareCorners ? Qt::MiterJoin : Qt::RoundJoin));
        strokeLine(painter, line.path, plot);
    }
    for (const PlotRule& rule : scene.rules) {
        painter.setPen(QPen(resolve(rule.colour, palette), 1));
        painter.drawLine(rule.line);
    }
    painter.setPen(Qt::NoPen);
    for (const PlotMarker& marker : scene.markers) {
        painter.setBrush(resolve(marker.colour, palette));
        painter.drawEllipse(marker.centre, marker.diameter / 2, marker.diameter / 2);
    }
    painter.restore();

    for (const PlotLegendEntry& entry : scene.legend) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(resolve(entry.colour, palette));
        painter.drawEllipse(entry.swatch.adjusted(1, 1, -1, -1));
        painter.setPen(text);
        painter.drawText(entry.textOrigin, entry.label);
    }
}

} // namespace orvella
