// The overview's recent temperature chart as a card: the history's temperature line over the range the
// data covers, without panning, zooming or selection, or its empty state.
#pragma once

#include <AppFeatures/History/HostHistoryChartData.hpp>
#include <AppWidgets/Kit/CardSurface.hpp>
#include <DomainModels/DashboardSnapshot.hpp>

class QStackedWidget;

namespace orvella {

class EmptyChartState;
class PlotWidget;

class OverviewTemperatureCard : public CardSurface {
    Q_OBJECT

public:
    static constexpr int chartHeight = 170;

    explicit OverviewTemperatureCard(QWidget* parent = nullptr);

    void setHistory(const std::vector<HostSample>& history);

    bool showsChart() const;
    PlotWidget* plot() const { return plot_; }
    EmptyChartState* emptyState() const { return empty_; }

private:
    QStackedWidget* stack_;
    EmptyChartState* empty_;
    PlotWidget* plot_;
};

} // namespace orvella
