// The overview's recent temperature chart as a card: its title over the history's temperature line, drawn
// over the range the data covers without panning, zooming or selection, or over its empty state.
#pragma once

#include <AppFeatures/History/HostHistoryChartData.hpp>
#include <AppWidgets/Kit/CardSurface.hpp>
#include <DomainModels/DashboardSnapshot.hpp>

class QLabel;
class QStackedWidget;

namespace orvella {

class EmptyChartState;
class PlotWidget;

class OverviewTemperatureCard : public CardSurface {
    Q_OBJECT

public:
    // The title and the chart or its empty state together.
    static constexpr int chartHeight = 170;

    explicit OverviewTemperatureCard(QWidget* parent = nullptr);

    void setHistory(const std::vector<HostSample>& history);

    bool showsChart() const;
    QLabel* titleLabel() const { return title_; }
    PlotWidget* plot() const { return plot_; }
    EmptyChartState* emptyState() const { return empty_; }

private:
    QLabel* title_;
    QStackedWidget* stack_;
    EmptyChartState* empty_;
    PlotWidget* plot_;
};

} // namespace orvella
