// Lays out a chart at a size: plot area, ticks and labels, and every mark mapped to pixels.
#pragma once

#include <AppFeatures/Charts/PlotScene.hpp>
#include <AppFeatures/Charts/PlotSpec.hpp>
#include <QtCore/QLocale>
#include <QtCore/QSizeF>
#include <functional>

namespace orvella {

// How big label text is; the widget passes its font's metrics, tests a fixed-width stand-in.
struct PlotTextMetrics {
    std::function<double(const QString&)> width;
    double height = 14;
    double ascent = 11;
};

PlotScene buildPlotScene(const PlotSpec& description, QSizeF size, const PlotTextMetrics& metrics,
                         const QLocale& locale);

} // namespace orvella
