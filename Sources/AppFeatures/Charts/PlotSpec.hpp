// What a chart shows, in data values: series, bands, rules, domains and axis formats.
#pragma once

#include <AppFeatures/Charts/PlotPaths.hpp>
#include <AppFeatures/Charts/PlotScale.hpp>
#include <AppFeatures/Charts/PlotScene.hpp>
#include <optional>
#include <vector>

namespace orvella {

struct PlotSpec {
    enum class AxisFormat { number, time, percent };

    struct Series {
        // Data values (x, y); non-finite points are left out.
        std::vector<QPointF> points = {};
        PlotPaths::Interpolation interpolation = PlotPaths::Interpolation::linear;
        PlotColour colour = {};
        double lineWidth = 2;
        // A gradient area under the line, from the top of the plot to its bottom.
        std::optional<std::pair<PlotColour, PlotColour>> areaGradient = std::nullopt;
        // Series sharing a label form one legend entry.
        QString legendLabel = {};
        // A circle on every point, this wide in pixels (0: none).
        double markerDiameter = 0;
    };

    struct Band {
        double x0 = 0;
        double x1 = 0;
        double y0 = 0;
        double y1 = 1;
        PlotColour colour = {};
    };

    struct Rule {
        double x = 0;
        PlotColour colour = {};
    };

    // Absent: from the data (x exactly, y widened to round ticks).
    std::optional<PlotDomain> xDomain;
    std::optional<PlotDomain> yDomain;
    bool yIncludesZero = false;
    AxisFormat xFormat = AxisFormat::time;
    AxisFormat yFormat = AxisFormat::number;
    // A domain of zero width is padded by this on each side (seconds for time).
    double xPadding = 15;
    std::vector<Band> bands;
    std::vector<Series> series;
    std::vector<Rule> rules;
    bool showsLegend = false;
    // The least room left of the plot area, in pixels: charts stacked one above another share the widest
    // of their own, so that one instant lies at one x in each.
    double leadingInset = 0;
};

} // namespace orvella
