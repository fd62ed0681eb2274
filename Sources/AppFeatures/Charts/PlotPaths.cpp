// Straight, monotone cubic and step paths.
#include <AppFeatures/Charts/PlotPaths.hpp>
#include <algorithm>
#include <cmath>

namespace orvella::PlotPaths {
namespace {

// Zero gives 0, and so does NaN, since both comparisons fail; a flat neighbouring secant thus
// contributes no direction to a tangent.
double sign(double value) {
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// One run of strictly increasing x, appended to the path (whose last point is the run's first).
void appendMonotoneRun(PlotPath& path, const std::vector<QPointF>& points, std::size_t first,
                       std::size_t last) {
    // At least 2: monotone calls this only for runs of two or more points.
    const std::size_t count = last - first + 1;
    // Two points have no interior tangent to bound, so the segment is drawn straight.
    if (count == 2) {
        path.lineTo(points[last]);
        return;
    }
    std::vector<double> slopes(count);
    // Interior tangents after Steffen: never steeper than allows a monotone segment on either side.
    for (std::size_t k = 1; k + 1 < count; ++k) {
        const QPointF& p0 = points[first + k - 1];
        const QPointF& p1 = points[first + k];
        const QPointF& p2 = points[first + k + 1];
        // Both widths are positive because x strictly increases within a run, so the divisions
        // below are defined.
        const double h0 = p1.x() - p0.x();
        const double h1 = p2.x() - p1.x();
        const double s0 = (p1.y() - p0.y()) / h0;
        const double s1 = (p2.y() - p1.y()) / h1;
        // The slope at p1 of the parabola through the three points, each secant weighted by the
        // opposite interval.
        const double p = (s0 * h1 + s1 * h0) / (h0 + h1);
        // Secants of opposite sign make the sign sum 0, a flat tangent at a local extreme;
        // otherwise it is ±2, e.g. s0 = 1, s1 = 3 with equal widths gives p = 2 and a slope of 2 ×
        // min(1, 3, 1) = 2.
        slopes[k] = (sign(s0) + sign(s1)) * std::min({std::fabs(s0), std::fabs(s1), 0.5 * std::fabs(p)});
    }
    // End tangents from the neighbouring secant and tangent.
    const auto endSlope = [&](std::size_t a, std::size_t b, double neighbour) {
        const double h = points[b].x() - points[a].x();
        // One and a half times the secant minus half the neighbouring tangent, so a straight run
        // keeps its slope at the ends: secant 2 and neighbour 2 give (6 − 2) / 2 = 2.
        return (3 * (points[b].y() - points[a].y()) / h - neighbour) / 2;
    };
    // With count of at least 3, slopes[1] and slopes[count - 2] are interior tangents; for three
    // points both are slopes[1].
    slopes[0] = endSlope(first, first + 1, slopes[1]);
    slopes[count - 1] = endSlope(last - 1, last, slopes[count - 2]);
    for (std::size_t k = 0; k + 1 < count; ++k) {
        const QPointF& a = points[first + k];
        const QPointF& b = points[first + k + 1];
        // Control points a third of the segment's width from each end along the end tangents make
        // each piece the cubic Hermite segment for those slopes.
        const double third = (b.x() - a.x()) / 3;
        path.cubicTo(QPointF(a.x() + third, a.y() + slopes[k] * third),
                     QPointF(b.x() - third, b.y() - slopes[k + 1] * third), b);
    }
}

} // namespace

// Fewer than two points give an empty path rather than a lone point.
PlotPath linear(const std::vector<QPointF>& points) {
    PlotPath result;
    if (points.size() < 2) {
        return result;
    }
    result.start = points.front();
    for (std::size_t i = 1; i < points.size(); ++i) {
        result.lineTo(points[i]);
    }
    return result;
}

PlotPath monotone(const std::vector<QPointF>& points) {
    PlotPath result;
    if (points.size() < 2) {
        return result;
    }
    result.start = points.front();
    std::size_t runStart = 0;
    for (std::size_t i = 1; i <= points.size(); ++i) {
        // The index points.size() closes the last run; the negated comparison also treats a NaN x
        // as a break.
        const bool runEnds = i == points.size() || !(points[i].x() > points[i - 1].x());
        if (!runEnds) {
            continue;
        }
        // A one-point run draws nothing, since the path already ends at that point.
        if (i - 1 > runStart) {
            appendMonotoneRun(result, points, runStart, i - 1);
        }
        if (i < points.size()) {
            result.lineTo(points[i]); // x stood still or went back: a straight joint
        }
        // The joined point starts the next run, so the path again ends at the run's first point as
        // appendMonotoneRun requires.
        runStart = i;
    }
    return result;
}

PlotPath stepEnd(const std::vector<QPointF>& points) {
    PlotPath result;
    if (points.size() < 2) {
        return result;
    }
    result.start = points.front();
    for (std::size_t i = 1; i < points.size(); ++i) {
        // The horizontal tread keeps the previous value up to the new x, so each value stays drawn
        // until the moment it is replaced.
        result.lineTo(QPointF(points[i].x(), points[i - 1].y()));
        // An unchanged value adds no riser (a zero-length segment only costs the stroker time).
        if (points[i].y() != points[i - 1].y()) {
            result.lineTo(points[i]);
        }
    }
    return result;
}

PlotPath path(const std::vector<QPointF>& points, Interpolation interpolation) {
    switch (interpolation) {
    case Interpolation::linear:
        return linear(points);
    case Interpolation::monotone:
        return monotone(points);
    case Interpolation::stepEnd:
        return stepEnd(points);
    }
    // Reached only for a value outside the enumeration, which yields an empty path.
    return {};
}

// Takes the path by value and extends the copy: down to the baseline under the last point, back
// along it under the start, and up to the start; an empty path comes back unchanged.
PlotPath closedToBaseline(PlotPath path, double baselineY) {
    if (path.isEmpty()) {
        return path;
    }
    const QPointF start = path.start;
    path.lineTo(QPointF(path.last().x(), baselineY));
    path.lineTo(QPointF(start.x(), baselineY));
    path.lineTo(start);
    return path;
}

} // namespace orvella::PlotPaths
