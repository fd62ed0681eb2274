// Drawing the overview's temperature chart.
#include <AppFeatures/History/HistoryChartSpecs.hpp>
#include <AppWidgets/Charts/PlotWidget.hpp>
#include <AppWidgets/History/EmptyChartState.hpp>
#include <AppWidgets/History/HistoryChartCard.hpp>
#include <AppWidgets/Overview/OverviewTemperatureCard.hpp>
#include <QtCore/QCoreApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace orvella {

// stack_ is created in the initializer list, so the empty state and the plot built in the body can
// be parented to it.
OverviewTemperatureCard::OverviewTemperatureCard(QWidget* parent)
    : CardSurface(parent), stack_(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("chart.temperature"));
    // The fixed height is chartHeight plus the card's padding on both the top and the bottom.
    setFixedHeight(chartHeight + 2 * padding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(HistoryChartCard::titleSpacing);
    // The same title, chart and texts as the history screen's temperature chart.
    title_ = HistoryChartCard::makeTitle(QCoreApplication::translate("HistoryCharts", "Temperature · recent"),
                                         this);
    layout->addWidget(title_);
    // The stretch factor 1 gives the stack all the height left under the title.
    layout->addWidget(stack_, 1);
    empty_ = new EmptyChartState(
        QStringLiteral("thermometer"),
        QCoreApplication::translate("HistoryCharts", "Temperature history unavailable"),
        QCoreApplication::translate("HistoryCharts", "Other system metrics continue to work."), stack_);
    plot_ = new PlotWidget(stack_);
    plot_->setAccessibleName(QCoreApplication::translate("HistoryCharts", "Temperature history"));
    // The empty state goes in first, so it is the stack's current page until setHistory chooses
    // the plot.
    stack_->addWidget(empty_);
    stack_->addWidget(plot_);
}

void OverviewTemperatureCard::setHistory(const std::vector<HostSample>& history) {
    const std::vector<HistoryChartPoint> points = HostHistoryChartData::temperaturePoints(history);
    // Fewer points than temperaturePointsNeeded, including none, leave the empty state in view.
    const bool drawable = points.size() >= HostHistoryChartData::temperaturePointsNeeded;
    // When the data is not drawable, the plot keeps its previous spec and description, hidden
    // behind the empty state.
    if (drawable) {
        plot_->setAccessibleDescription(HostHistoryChartData::temperatureSummary(points));
        plot_->setSpec(HistoryChartSpecs::temperature(points, std::nullopt, std::nullopt));
    }
    // The cast gives both branches of the conditional the common type QWidget*.
    stack_->setCurrentWidget(drawable ? static_cast<QWidget*>(plot_) : empty_);
}

bool OverviewTemperatureCard::showsChart() const {
    return stack_->currentWidget() == plot_;
}

} // namespace orvella
