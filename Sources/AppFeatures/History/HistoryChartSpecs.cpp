// Marks, colours and scales of the history charts.
#include <AppFeatures/History/HistoryChartSpecs.hpp>
#include <map>

namespace orvella::HistoryChartSpecs {
namespace {

// Converts an optional time interval into the plot's domain; none leaves the x axis to follow the
// data.
std::optional<PlotDomain> plotDomain(std::optional<TimeInterval> domain) {
    if (!domain) {
        return std::nullopt;
    }
    return PlotDomain{domain->lower, domain->upper};
}

// Adds a rule at the selected time in the secondary colour at 0.65 opacity; no selection adds
// nothing.
void addSelection(PlotSpec& description, std::optional<double> selection) {
    if (selection) {
        description.rules.push_back({*selection, PlotColour::secondary().withOpacity(selectionRuleOpacity)});
    }
}

// Each chart point becomes a QPointF with time as x and value as y, in the same order.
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
    PlotSpec description;
    // The overview passes no domain, so its x axis comes from the data.
    description.xDomain = plotDomain(domain);
    // The area needs a baseline: the scale reaches down to zero.
    description.yIncludesZero = true;
    // A single orange monotone line whose area uses a gradient pair of orange at 0.2 and at 0.01
    // opacity.
    description.series.push_back({.points = qtPoints(points),
                                  .interpolation = PlotPaths::Interpolation::monotone,
                                  .colour = PlotColour::orange(),
                                  .areaGradient = std::make_pair(PlotColour::orange().withOpacity(0.2),
                                                                 PlotColour::orange().withOpacity(0.01))});
    addSelection(description, selection);
    return description;
}

PlotSpec cpu(const std::vector<HistoryChartPoint>& points, TimeInterval domain,
             std::optional<double> selection) {
    PlotSpec description;
    description.xDomain = plotDomain(domain);
    // The y axis is fixed to 0–1 and labelled in percent, so values are expected as fractions.
    description.yDomain = PlotDomain{0, 1};
    description.yFormat = PlotSpec::AxisFormat::percent;
    description.series.push_back({.points = qtPoints(points),
                                  .interpolation = PlotPaths::Interpolation::monotone,
                                  .colour = PlotColour::blue()});
    addSelection(description, selection);
    return description;
}

PlotSpec fans(const std::vector<FanHistoryPoint>& points, TimeInterval domain,
              std::optional<double> selection) {
    PlotSpec description;
    description.xDomain = plotDomain(domain);
    description.showsLegend = true;
    // Series by label, in order of first appearance; points keep their time order within a series.
    std::map<QString, std::size_t> seriesByLabel;
    for (const FanHistoryPoint& point : points) {
        const QString label = FanHistoryChartData::fanLabel(point.fanID);
        auto found = seriesByLabel.find(label);
        if (found == seriesByLabel.end()) {
            // A new label takes the next index and the palette colour of that same index, so the
            // first fan seen gets palette(0) and the second palette(1).
            found = seriesByLabel.emplace(label, description.series.size()).first;
            description.series.push_back({.interpolation = PlotPaths::Interpolation::monotone,
                                          .colour = PlotColour::palette(description.series.size()),
                                          .legendLabel = label});
        }
        // Points are appended in input order, so each series keeps the order of the points it was
        // given.
        description.series[found->second].points.emplace_back(point.time, point.rpm);
    }
    addSelection(description, selection);
    return description;
}

PlotSpec cooling(const std::vector<CoolingHistoryPoint>& points,
                 const std::vector<CoolingOwnershipInterval>& intervals, TimeInterval domain,
                 std::optional<double> selection) {
    PlotSpec description;
    description.xDomain = plotDomain(domain);
    description.yDomain = PlotDomain{0, 1};
    description.yFormat = PlotSpec::AxisFormat::percent;
    // Each application-control interval becomes a translucent purple band spanning the full 0–1
    // height.
    for (const CoolingOwnershipInterval& interval : intervals) {
        description.bands.push_back(
            {interval.start, interval.end, 0, 1, PlotColour::purple().withOpacity(0.1)});
    }
    // One purple stepped line on the same 0–1 percent scale as the bands.
    PlotSpec::Series line{.interpolation = PlotPaths::Interpolation::stepEnd, .colour = PlotColour::purple()};
    // Points without a demand add no mark: the line runs on to the next point with one.
    for (const CoolingHistoryPoint& point : points) {
        if (point.demand) {
            line.points.emplace_back(point.time, *point.demand);
        }
    }
    // Added even when no point has a demand, so the chart always has exactly one series.
    description.series.push_back(std::move(line));
    addSelection(description, selection);
    return description;
}

} // namespace orvella::HistoryChartSpecs
