// Marks, colours and scales of the history charts.
#include <AppFeatures/History/HistoryChartSpecs.hpp>
#include <map>

namespace orvella::HistoryChartSpecs {
namespace {

std::optional<PlotDomain> plotDomain(std::optional<TimeInterval> domain) {
    if (!domain) {
        return std::nullopt;
    }
    return PlotDomain{domain->lower, domain->upper};
}

void addSelection(PlotSpec& spec, std::optional<double> selection) {
    if (selection) {
        spec.rules.push_back({*selection, PlotColour::secondary().withOpacity(selectionRuleOpacity)});
    }
}

std::vector<QPointF> qtPoints(const std::vector<HistoryChartPoint>& points) {
    std::vector<QPointF> result;
    result.reserve(points.size());
    for (const HistoryChartPoint& point : points) {
        result.emplace_back(point.time, point.value);
    }
    return result;
}

} // namespace

PlotSpec temperature(const std::vector<HistoryChartPoint>& points, std::optional<TimeInterval> domain,
                     std::optional<double> selection) {
    PlotSpec spec;
    spec.xDomain = plotDomain(domain);
    // The area needs a baseline: the scale reaches down to zero.
    spec.yIncludesZero = true;
    spec.series.push_back({.points = qtPoints(points),
                           .interpolation = PlotPaths::Interpolation::monotone,
                           .colour = PlotColour::orange(),
                           .areaGradient = std::make_pair(PlotColour::orange().withOpacity(0.2),
                                                          PlotColour::orange().withOpacity(0.01))});
    addSelection(spec, selection);
    return spec;
}

PlotSpec cpu(const std::vector<HistoryChartPoint>& points, TimeInterval domain,
             std::optional<double> selection) {
    PlotSpec spec;
    spec.xDomain = plotDomain(domain);
    spec.yDomain = PlotDomain{0, 1};
    spec.yFormat = PlotSpec::AxisFormat::percent;
    spec.series.push_back({.points = qtPoints(points),
                           .interpolation = PlotPaths::Interpolation::monotone,
                           .colour = PlotColour::blue()});
    addSelection(spec, selection);
    return spec;
}

PlotSpec fans(const std::vector<FanHistoryPoint>& points, TimeInterval domain,
              std::optional<double> selection) {
    PlotSpec spec;
    spec.xDomain = plotDomain(domain);
    spec.showsLegend = true;
    // Series by label, in order of first appearance; points keep their time order within a series.
    std::map<QString, std::size_t> seriesByLabel;
    for (const FanHistoryPoint& point : points) {
        const QString label = FanHistoryChartData::fanLabel(point.fanID);
        auto found = seriesByLabel.find(label);
        if (found == seriesByLabel.end()) {
            found = seriesByLabel.emplace(label, spec.series.size()).first;
            spec.series.push_back({.interpolation = PlotPaths::Interpolation::monotone,
                                   .colour = PlotColour::palette(spec.series.size()),
                                   .legendLabel = label});
        }
        spec.series[found->second].points.emplace_back(point.time, point.rpm);
    }
    addSelection(spec, selection);
    return spec;
}

PlotSpec cooling(const std::vector<CoolingHistoryPoint>& points,
                 const std::vector<CoolingOwnershipInterval>& intervals, TimeInterval domain,
                 std::optional<double> selection) {
    PlotSpec spec;
    spec.xDomain = plotDomain(domain);
    spec.yDomain = PlotDomain{0, 1};
    spec.yFormat = PlotSpec::AxisFormat::percent;
    for (const CoolingOwnershipInterval& interval : intervals) {
        spec.bands.push_back({interval.start, interval.end, 0, 1, PlotColour::purple().withOpacity(0.1)});
    }
    PlotSpec::Series line{.interpolation = PlotPaths::Interpolation::stepEnd, .colour = PlotColour::purple()};
    // Points without a demand add no mark: the line runs on to the next point with one.
    for (const CoolingHistoryPoint& point : points) {
        if (point.demand) {
            line.points.emplace_back(point.time, *point.demand);
        }
    }
    spec.series.push_back(std::move(line));
    addSelection(spec, selection);
    return spec;
}

} // namespace orvella::HistoryChartSpecs
