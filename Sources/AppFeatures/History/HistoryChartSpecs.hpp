// The four history charts (and the overview's temperature chart) as chart descriptions.
#pragma once

#include <AppFeatures/Charts/PlotSpec.hpp>
#include <AppFeatures/History/CoolingHistoryChartData.hpp>
#include <AppFeatures/History/FanHistoryPoint.hpp>
#include <AppFeatures/History/HistoryViewport.hpp>
#include <AppFeatures/History/HostHistoryChartData.hpp>
#include <optional>

namespace orvella::HistoryChartSpecs {

inline constexpr double selectionRuleOpacity = 0.65;

// domain absent: from the data (the overview); selection absent: no rule.
PlotSpec temperature(const std::vector<HistoryChartPoint>& points, std::optional<TimeInterval> domain,
                     std::optional<double> selection);
PlotSpec cpu(const std::vector<HistoryChartPoint>& points, TimeInterval domain,
             std::optional<double> selection);
// One series per fan, named "Fan n", in the default palette in order of first appearance.
PlotSpec fans(const std::vector<FanHistoryPoint>& points, TimeInterval domain,
              std::optional<double> selection);
PlotSpec cooling(const std::vector<CoolingHistoryPoint>& points,
                 const std::vector<CoolingOwnershipInterval>& intervals, TimeInterval domain,
                 std::optional<double> selection);

} // namespace orvella::HistoryChartSpecs
