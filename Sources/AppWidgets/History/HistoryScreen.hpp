// The History section: header with the controls, the selection summary and four chart cards over one window.
#pragma once

#include <AppFeatures/History/HistoryBounds.hpp>
#include <DomainModels/DashboardSnapshot.hpp>
#include <QtWidgets/QScrollArea>
#include <array>

class QBoxLayout;
class QLabel;

namespace orvella {

class HistoryChartCard;
class HistoryControls;
class HistorySelectionSummary;
class HistorySharedState;

class HistoryScreen : public QScrollArea {
    Q_OBJECT

public:
    // Seeds the window from this snapshot's history. The shell makes a new screen each time the section
    // is entered, so leaving it discards the window and the selection.
    explicit HistoryScreen(const DashboardSnapshot& snapshot, QWidget* parent = nullptr);

    // Every later snapshot: new bounds move the window by its follow rules.
    void setSnapshot(const DashboardSnapshot& snapshot);

    static QString title();

    HistorySharedState& state() const { return *state_; }
    HistoryControls* controls() const { return controls_; }
    HistorySelectionSummary* summary() const { return summary_; }
    const std::array<HistoryChartCard*, 4>& cards() const { return cards_; }
    bool headerIsStacked() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshSummary();
    void arrangeHeader();
    void alignPlots();

    DashboardSnapshot snapshot_;
    HistorySharedState* state_;
    HistoryBoundsTracker tracker_;
    QBoxLayout* header_ = nullptr;
    QLabel* headline_ = nullptr;
    HistoryControls* controls_ = nullptr;
    HistorySelectionSummary* summary_ = nullptr;
    std::array<HistoryChartCard*, 4> cards_{};
};

} // namespace orvella
