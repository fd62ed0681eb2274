// The custom curve chart and its drag.
#include <AppFeatures/Charts/PlotScale.hpp>
#include <AppWidgets/Charts/PlotWidget.hpp>
#include <AppWidgets/CustomProfiles/CustomCurveChart.hpp>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

namespace orvella {
namespace {

// The axes use the drag controller's limits, so the plotted range and the range a drag can reach
// are the same.
constexpr PlotDomain temperatureDomain{CustomCurveDragController::minimumTemperatureCelsius,
                                       CustomCurveDragController::maximumTemperatureCelsius};
constexpr PlotDomain demandDomain{CustomCurveDragController::minimumDemand,
                                  CustomCurveDragController::maximumDemand};

// The point markers, drawn over the whole plot widget so that a point at 0 or 100 % or at either end of
// the axis shows whole instead of cut at the plot area's edge.
class MarkerLayer : public QWidget {
public:
    // The layer is transparent to the mouse, so presses over a marker fall through to the drag
    // surface beneath it. It is created after the surface, so it stacks above it.
    MarkerLayer(const CustomCurveChart& chart, QWidget* parent) : QWidget(parent), chart_(chart) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(PlotColour::purple().rgb));
        const double radius = CustomCurveChart::markerDiameter / 2;
        for (const QPointF& centre : chart_.markerCentres()) {
            painter.drawEllipse(centre, radius, radius);
        }
    }

private:
    // A reference to the chart, which owns the plot widget and, through it, this layer.
    const CustomCurveChart& chart_;
};

} // namespace

CustomCurveChart::CustomCurveChart(CustomProfileEditorLogic& editor, QWidget* parent)
    : TintedPanel(QPalette::PlaceholderText, 0.05, cornerRadius, 0, parent), editor_(editor),
      plot_(new PlotWidget(this)), surface_(new QWidget(plot_)) {
    setObjectName(QStringLiteral("custom-profile.curve"));
    setAccessibleName(tr("Custom temperature and fan speed curve"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->addWidget(plot_);
    plot_->setFixedHeight(chartHeight);
    plot_->setAccessibleName(accessibleName());

    // Takes presses over the plot area only; once pressed, the pointer is followed outside it too.
    surface_->setAccessibleName(accessibleName());
    surface_->setCursor(Qt::PointingHandCursor);
    surface_->installEventFilter(this);
    // surface_ covers only the plot area, while markers_ covers the whole plot widget. Both follow
    // the plot area only through this signal.
    markers_ = new MarkerLayer(*this, plot_);
    connect(plot_, &PlotWidget::plotRectChanged, surface_, [this](QRectF plotRect) {
        surface_->setGeometry(plotRect.toAlignedRect());
        markers_->setGeometry(plot_->rect());
    });
    // Draws the draft as it stands before any drag.
    refresh();
}

// Maps the points to a plot description: one straight-line purple series over the fixed domains,
// with temperature on x as plain numbers and demand on y as a percentage.
PlotSpec CustomCurveChart::description(const std::vector<CustomCurvePoint>& points) {
    PlotSpec::Series line;
    line.points.reserve(points.size());
    for (const CustomCurvePoint& point : points) {
        line.points.emplace_back(point.temperatureCelsius, point.normalizedDemand);
    }
    line.interpolation = PlotPaths::Interpolation::linear;
    line.colour = PlotColour::purple();
    PlotSpec description;
    description.xDomain = temperatureDomain;
    description.yDomain = demandDomain;
    description.xFormat = PlotSpec::AxisFormat::number;
    description.yFormat = PlotSpec::AxisFormat::percent;
    description.series.push_back(std::move(line));
    return description;
}

// The draft is read from the editor again on each call, so the chart shows edits made by the
// editor as well as by drags.
void CustomCurveChart::refresh() {
    plot_->setSpec(description(editor_.draft().points));
    markers_->update();
}

// The centres are in plot widget coordinates, the same space as MarkerLayer, which covers the plot
// widget's rect.
std::vector<QPointF> CustomCurveChart::markerCentres() const {
    std::vector<QPointF> centres;
    for (const CustomCurvePoint& point : editor_.draft().points) {
        centres.push_back(positionOf(point.temperatureCelsius, point.normalizedDemand));
    }
    return centres;
}

std::optional<double> CustomCurveChart::temperatureAt(QPointF position) const {
    const QRectF plotRect = plot_->plotRect();
    // A plot area with no width, or a NaN width, gives an empty optional rather than a division by
    // zero, and the editor receives that empty value.
    if (!(plotRect.width() > 0)) {
        return std::nullopt;
    }
    return LinearScale(temperatureDomain, 0, plotRect.width()).invert(position.x() - plotRect.left());
}

std::optional<double> CustomCurveChart::demandAt(QPointF position) const {
    const QRectF plotRect = plot_->plotRect();
    if (!(plotRect.height() > 0)) {
        return std::nullopt;
    }
    // The scale runs from the plot area's height down to 0 because y grows downward. A position at
    // the top of the area inverts to maximumDemand, and one at the bottom to minimumDemand.
    return LinearScale(demandDomain, plotRect.height(), 0).invert(position.y() - plotRect.top());
}

QPointF CustomCurveChart::positionOf(double temperatureCelsius, double normalizedDemand) const {
    const QRectF plotRect = plot_->plotRect();
    // The reverse of temperatureAt and demandAt, but in the plot widget's own coordinates, since
    // the plot area's left and top are included.
    return {LinearScale(temperatureDomain, plotRect.left(), plotRect.right()).map(temperatureCelsius),
            LinearScale(demandDomain, plotRect.bottom(), plotRect.top()).map(normalizedDemand)};
}

void CustomCurveChart::dragChanged(QPointF surfacePosition) {
    // Surface events are in the surface's own coordinates, while temperatureAt and demandAt expect
    // the plot widget's. Adding the surface's offset converts them: a press at (5, 5) on a surface
    // placed at (40, 10) becomes (45, 15).
    const QPointF position = surfacePosition + QPointF(surface_->pos());
    editor_.dragChanged(temperatureAt(position), demandAt(position));
    // Redraws before emitting, so listeners see a chart that already matches the new draft.
    refresh();
    emit draftEdited();
}

bool CustomCurveChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched != surface_) {
        return TintedPanel::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // With no minimum distance, the press is the drag's first change.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the left button edits, and a double click counts as a press. Returning true
        // consumes the event; other buttons fall through to the base filter.
        if (mouse->button() == Qt::LeftButton) {
            dragChanged(mouse->position());
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Moves count only while the left button is held. Because the press went to the surface,
        // Qt keeps sending it moves even when the pointer is outside the plot area.
        if (mouse->buttons() & Qt::LeftButton) {
            dragChanged(mouse->position());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // The left-button release tells the editor that the drag is over.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            editor_.dragEnded();
            return true;
        }
        break;
    default:
        break;
    }
    return TintedPanel::eventFilter(watched, event);
}

} // namespace orvella
