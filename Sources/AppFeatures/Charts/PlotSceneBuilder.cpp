// Chart layout: axes first, then the marks through the scales of the plot area.
#include <AppFeatures/Charts/PlotSceneBuilder.hpp>
#include <algorithm>
#include <cmath>

namespace orvella {
namespace {

// These are pixel sizes: the gap beside the axis labels and above the legend, the square legend
// swatch, and the space after each legend entry.
constexpr double axisGap = 6;
constexpr double legendSwatch = 10;
constexpr double legendSpacing = 14;

// A point with a non-finite x or y is dropped both from the data domain and from drawing.
bool isFinite(QPointF point) {
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

// Time labels take the zone's offsets from `offsets` when given.
QString label(PlotSpec::AxisFormat format, double value, double step, const QLocale& locale,
              const LocalTimeOffsets* offsets = nullptr) {
    switch (format) {
    case PlotSpec::AxisFormat::number:
        return PlotTicks::numberLabel(value, step, locale);
    case PlotSpec::AxisFormat::time:
        return offsets ? PlotTicks::timeLabel(value, step, locale, *offsets)
                       : PlotTicks::timeLabel(value, step, locale);
    case PlotSpec::AxisFormat::percent:
        return PlotTicks::percentLabel(value, locale);
    }
    // This is reached only for a value outside the enum.
    return {};
}

// Takes the minimum and maximum of one coordinate over every finite point of every series. With no
// finite point, the lower ≤ upper test fails and the result is 0..1. One point gives zero width,
// which the scale or niceDomain pads later.
PlotDomain dataDomain(const PlotSpec& description, bool horizontal) {
    double lower = INFINITY;
    double upper = -INFINITY;
    for (const PlotSpec::Series& series : description.series) {
        for (const QPointF& point : series.points) {
            if (isFinite(point)) {
                const double value = horizontal ? point.x() : point.y();
                lower = std::min(lower, value);
                upper = std::max(upper, value);
            }
        }
    }
    if (!(lower <= upper)) {
        return PlotDomain{0, 1};
    }
    return PlotDomain{lower, upper};
}

// The tick spacing passed to the label functions, which decides decimals and seconds. With fewer
// than two ticks it falls back to 1.
double step(const std::vector<double>& ticks) {
    return ticks.size() >= 2 ? ticks[1] - ticks[0] : 1;
}

} // namespace

// The legend is gathered first because its presence takes a line off the plot's height. For
// example, at height 200 with 14 px text and a legend: top is 7 and plotBottom is 200 − 20 − 14 −
// 6 = 160. That leaves height 153, so yCount is 3.
PlotLayout layOutPlot(const PlotSpec& description, QSizeF size, const PlotTextMetrics& metrics,
                      const QLocale& locale) {
    PlotLayout layout;
    layout.size = size;
    if (description.showsLegend) {
        for (const PlotSpec::Series& series : description.series) {
            // Entries are matched on label alone, so the first series with a label decides its
            // colour. Series with empty labels are left out.
            const bool known =
                std::any_of(layout.legend.begin(), layout.legend.end(),
                            [&](const auto& entry) { return entry.first == series.legendLabel; });
            if (!series.legendLabel.isEmpty() && !known) {
                layout.legend.emplace_back(series.legendLabel, series.colour);
            }
        }
    }
    const double legendHeight = layout.legend.empty() ? 0 : metrics.height + axisGap;
    const double top = std::ceil(metrics.height / 2);
    // The bottom leaves room for the x labels, the gap and the legend, but the plot never gets
    // shorter than 1 px.
    const double plotBottom = std::max(top + 1, size.height() - legendHeight - metrics.height - axisGap);
    const double plotHeight = plotBottom - top;

    // Vertical axis: domain, ticks and the width of their labels decide where the plot starts.
    const int yCount = std::max(2, static_cast<int>(plotHeight / 40));
    // A given domain is used as it is, and ticks are only generated inside it.
    if (description.yDomain) {
        layout.yDomain = *description.yDomain;
    } else {
        const PlotDomain data = dataDomain(description, false);
        layout.yDomain = PlotTicks::niceDomain(data.lower, data.upper, yCount, description.yIncludesZero);
    }
    layout.yValues = PlotTicks::niceTicks(layout.yDomain.lower, layout.yDomain.upper, yCount);
    double labelWidth = 0;
    for (const double value : layout.yValues) {
        layout.yLabels.push_back(label(description.yFormat, value, step(layout.yValues), locale));
        labelWidth = std::max(labelWidth, metrics.width(layout.yLabels.back()));
    }
    // The widest y label, plus the gap, sets this edge. It is kept apart so that stacked charts
    // can pass the widest among them back as leadingInset.
    layout.labelledLeft = std::ceil(labelWidth + axisGap);
    const double plotLeft = std::max(layout.labelledLeft, std::ceil(description.leadingInset));
    // Leaves a 4 px margin on the right, and keeps the plot at least 1 px wide.
    const double plotRight = std::max(plotLeft + 1, size.width() - 4);
    layout.plotRect = QRectF(QPointF(plotLeft, top), QPointF(plotRight, plotBottom));
    layout.plotRight = plotRight;
    layout.plotBottom = plotBottom;
    return layout;
}

PlotScene buildPlotScene(const PlotSpec& description, QSizeF size, const PlotTextMetrics& metrics,
                         const QLocale& locale) {
    return buildPlotScene(description, layOutPlot(description, size, metrics, locale), metrics, locale);
}

// Reuses the layout's y domain, ticks and labels, so the vertical axis matches what decided
// plotLeft.
PlotScene buildPlotScene(const PlotSpec& description, const PlotLayout& layout,
                         const PlotTextMetrics& metrics, const QLocale& locale) {
    PlotScene scene;
    const QSizeF size = layout.size;
    scene.bounds = QRectF(QPointF(0, 0), size);
    scene.labelAscent = metrics.ascent;
    scene.plotRect = layout.plotRect;
    const double top = layout.plotRect.top();
    const double plotBottom = layout.plotBottom;
    const double plotLeft = layout.plotRect.left();
    const double plotRight = layout.plotRight;
    // The range runs from bottom to top, so larger values sit higher.
    const LinearScale yScale(layout.yDomain, plotBottom, top, 0.5);
    for (std::size_t i = 0; i < layout.yValues.size(); ++i) {
        scene.yTicks.push_back({layout.yValues[i], yScale.map(layout.yValues[i]), layout.yLabels[i]});
    }

    // Horizontal axis.
    const PlotDomain xDomain = description.xDomain ? *description.xDomain : dataDomain(description, true);
    const LinearScale xScale(xDomain, plotLeft, plotRight, description.xPadding);
    // Ticks come from the padded domain the scale actually shows, not the raw data span.
    const PlotDomain shown = xScale.domain();
    std::vector<double> xValues;
    std::optional<LocalTimeOffsets> offsets;
    if (description.xFormat == PlotSpec::AxisFormat::time) {
        offsets.emplace(shown.lower, shown.upper);
        // The widest label form is measured: step 1 forces seconds, at the axis end, plus 24 px of
        // spacing. This gives how many labels fit. For example, a 300 px plot with a 76 px sample
        // allows 3.
        const double sample = metrics.width(PlotTicks::timeLabel(shown.upper, 1, locale, *offsets)) + 24;
        xValues =
            PlotTicks::timeTicks(shown.lower, shown.upper,
                                 std::max(1, static_cast<int>(scene.plotRect.width() / sample)), *offsets);
    } else {
        // About one number tick per 70 px, and never fewer than 2.
        xValues = PlotTicks::niceTicks(shown.lower, shown.upper,
                                       std::max(2, static_cast<int>(scene.plotRect.width() / 70)));
    }
    for (const double value : xValues) {
        scene.xTicks.push_back(
            {value, xScale.map(value),
             label(description.xFormat, value, step(xValues), locale, offsets ? &*offsets : nullptr)});
    }

    const auto map = [&](QPointF point) { return QPointF(xScale.map(point.x()), yScale.map(point.y())); };

    for (const PlotSpec::Band& band : description.bands) {
        // Because y is inverted, (x0, y1) maps to the top-left corner. Only a positive width and
        // height are valid, so bands with reversed or equal ends are dropped.
        const QRectF rect(map(QPointF(band.x0, band.y1)), map(QPointF(band.x1, band.y0)));
        if (rect.isValid()) {
            scene.bands.push_back({rect.normalized(), band.colour});
        }
    }
    // Areas fill down to the pixel of 0, or to the nearest domain edge when 0 lies outside it. For
    // example, domain 20..80 puts the baseline at 20, the plot's bottom.
    const double baseline = yScale.map(std::clamp(0.0, yScale.domain().lower, yScale.domain().upper));
    for (const PlotSpec::Series& series : description.series) {
        std::vector<QPointF> pixels;
        pixels.reserve(series.points.size());
        for (const QPointF& point : series.points) {
            if (isFinite(point)) {
                pixels.push_back(map(point));
            }
        }
        PlotPath path = PlotPaths::path(pixels, series.interpolation);
        // The area is closed from a copy of the path before the path is moved into the line.
        if (series.areaGradient && !path.isEmpty()) {
            scene.areas.push_back({PlotPaths::closedToBaseline(path, baseline), series.areaGradient->first,
                                   series.areaGradient->second, scene.plotRect.top(),
                                   scene.plotRect.bottom()});
        }
        if (!path.isEmpty()) {
            // Square corners are used only for step-end interpolation.
            scene.lines.push_back({std::move(path), series.colour, series.lineWidth,
                                   series.interpolation == PlotPaths::Interpolation::stepEnd});
        }
        if (series.markerDiameter > 0) {
            // Markers use the same filtered pixels, so a non-finite point gets no marker.
            for (const QPointF& pixel : pixels) {
                scene.markers.push_back({pixel, series.markerDiameter, series.colour});
            }
        }
    }
    for (const PlotSpec::Rule& rule : description.rules) {
        // A rule spans the plot's full height, and one at a non-finite x is skipped.
        if (std::isfinite(rule.x)) {
            const double x = xScale.map(rule.x);
            scene.rules.push_back({QLineF(x, scene.plotRect.top(), x, scene.plotRect.bottom()), rule.colour});
        }
    }

    // Entries run left to right on the widget's last text line and are not wrapped. Each swatch is
    // centred vertically, and its text starts 5 px after it on the baseline.
    double legendX = plotLeft;
    const double legendTop = size.height() - metrics.height;
    for (const auto& [text, colour] : layout.legend) {
        const QRectF swatch(legendX, legendTop + (metrics.height - legendSwatch) / 2, legendSwatch,
                            legendSwatch);
        scene.legend.push_back(
            {text, colour, swatch, QPointF(swatch.right() + 5, legendTop + metrics.ascent)});
        legendX = swatch.right() + 5 + metrics.width(text) + legendSpacing;
    }
    return scene;
}

} // namespace orvella
