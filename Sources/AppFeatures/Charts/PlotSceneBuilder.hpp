// Lays out a chart at a size: plot area, ticks and labels, and every mark mapped to pixels.
#pragma once

#include <AppFeatures/Charts/PlotScene.hpp>
#include <AppFeatures/Charts/PlotSpec.hpp>
#include <QtCore/QLocale>
#include <QtCore/QSizeF>
#include <functional>
#include <utility>
#include <vector>

namespace orvella {

// How big label text is; the widget passes its font's metrics, tests a fixed-width stand-in.
struct PlotTextMetrics {
    std::function<double(const QString&)> width;
    double height = 14;
    double ascent = 11;
};

// Where the plot area lies at a size and the vertical axis that decided it: enough to place things over
// the plot without building its marks.
struct PlotLayout {
    QSizeF size;
    QRectF plotRect;
    // Where the plot area would start for the room of its own vertical axis labels alone.
    double labelledLeft = 0;
    // The edges the rectangle was made from: its own right() and bottom() are sums that may round.
    double plotRight = 0;
    double plotBottom = 0;
    PlotDomain yDomain;
    std::vector<double> yValues;
    std::vector<QString> yLabels;
    // One entry per distinct legend label, in series order.
    std::vector<std::pair<QString, PlotColour>> legend;
};

PlotLayout layOutPlot(const PlotSpec& description, QSizeF size, const PlotTextMetrics& metrics,
                      const QLocale& locale);
// The layout must come from layOutPlot with the same description, metrics and locale.
PlotScene buildPlotScene(const PlotSpec& description, const PlotLayout& layout,
                         const PlotTextMetrics& metrics, const QLocale& locale);
PlotScene buildPlotScene(const PlotSpec& description, QSizeF size, const PlotTextMetrics& metrics,
                         const QLocale& locale);

} // namespace orvella
