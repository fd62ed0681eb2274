// Lines through points in pixels: straight, monotone cubic and step-at-the-end.
#pragma once

#include <AppFeatures/Charts/PlotScene.hpp>
#include <vector>

namespace orvella::PlotPaths {

enum class Interpolation { linear, monotone, stepEnd };

// Points are taken in the order given. Monotone curves run through every point without overshooting
// between them (Steffen's slopes); where x does not increase the curve falls back to a straight segment.
// A step-end line holds each value until the next point's x. Fewer than two points give an empty path.
PlotPath path(const std::vector<QPointF>& points, Interpolation interpolation);
PlotPath linear(const std::vector<QPointF>& points);
PlotPath monotone(const std::vector<QPointF>& points);
PlotPath stepEnd(const std::vector<QPointF>& points);

// The path closed down to baseline y and back to its start: the outline of the area under it.
PlotPath closedToBaseline(PlotPath path, double baselineY);

} // namespace orvella::PlotPaths
