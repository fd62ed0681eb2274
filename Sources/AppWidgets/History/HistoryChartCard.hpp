// One history chart as a card: its title, then either its plot or its empty state.
#pragma once

#include <AppFeatures/History/CoolingHistoryChartData.hpp>
#include <AppFeatures/History/FanHistoryPoint.hpp>
#include <AppFeatures/History/HostHistoryChartData.hpp>
#include <AppWidgets/Kit/CardSurface.hpp>
#include <DomainModels/DashboardSnapshot.hpp>

class QLabel;
class QStackedWidget;

namespace orvella {

class EmptyChartState;
class HistoryInteractionSurface;
class HistorySharedState;
class PlotWidget;

class HistoryChartCard : public CardSurface {
    Q_OBJECT

public:
    enum class Kind { temperature, cpu, fans, cooling };

    HistoryChartCard(Kind kind, HistorySharedState& state, QWidget* parent = nullptr);

    void setSnapshot(const DashboardSnapshot& snapshot);

    Kind kind() const { return kind_; }
    bool showsChart() const;
    PlotWidget* plot() const { return plot_; }
    EmptyChartState* emptyState() const { return empty_; }
    HistoryInteractionSurface* surface() const { return surface_; }
    // Where the plot would start for its own axis labels; 0 while the card shows no chart.
    double labelledPlotLeft() const;
    // The room left of the plot that the cards share, so that one instant lies at one x in each.
    void setPlotInset(double inset);
    // The chart's spoken summary (empty for the cooling chart, which has none).
    QString accessibleSummary() const;

    // The plot's height inside the card.
    static int chartHeight(Kind kind);
    // The title above a chart or its empty state, as every chart card shows it.
    static QLabel* makeTitle(const QString& text, QWidget* parent);
    // Between the title and the chart.
    static constexpr int titleSpacing = 10;

signals:
    // The plot was laid out anew: its labels, and so the room they need, may have changed.
    void plotLaidOut();

private:
    void refresh();

    Kind kind_;
    HistorySharedState& state_;
    QStackedWidget* stack_;
    EmptyChartState* empty_;
    PlotWidget* plot_;
    HistoryInteractionSurface* surface_;
    std::vector<HistoryChartPoint> hostPoints_;
    std::vector<FanHistoryPoint> fanPoints_;
    std::vector<CoolingHistoryPoint> coolingPoints_;
    std::vector<CoolingOwnershipInterval> intervals_;
    std::optional<HostSample> newest_;
    bool drawable_ = false;
    double plotInset_ = 0;
};

} // namespace orvella
