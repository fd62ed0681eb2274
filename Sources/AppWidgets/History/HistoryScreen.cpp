// Building the history page and passing each snapshot on.
#include <AppFeatures/History/HistorySelection.hpp>
#include <AppWidgets/History/HistoryChartCard.hpp>
#include <AppWidgets/History/HistoryControls.hpp>
#include <AppWidgets/History/HistoryScreen.hpp>
#include <AppWidgets/History/HistorySelectionSummary.hpp>
#include <AppWidgets/History/HistorySharedState.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/ScreenPage.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <algorithm>

namespace orvella {

// The state is a child QObject of the screen. Its first window comes from this snapshot's history.
// The tracker starts from the same history's bounds, so later snapshots are measured against them.
HistoryScreen::HistoryScreen(const DashboardSnapshot& snapshot, QWidget* parent)
    : QScrollArea(parent), snapshot_(snapshot),
      state_(new HistorySharedState(HistoryBounds::initialViewport(snapshot.history()), this)),
      tracker_(HistoryBounds::of(snapshot.history())) {
    setObjectName(QStringLiteral("history.screen"));
    setAccessibleName(title());
    QVBoxLayout* layout = setUpScreenPage(this, {.padding = 24, .spacing = 18});
    QWidget* page = layout->parentWidget();

    auto* header = new QWidget(page);
    // The header is a QBoxLayout rather than a fixed-direction layout so that arrangeHeader can
    // flip its direction.
    header_ = new QBoxLayout(QBoxLayout::LeftToRight, header);
    header_->setContentsMargins(0, 0, 0, 0);
    headline_ = new DataLabel(tr("Recent system history"), header);
    TextStyle::setSize(headline_, TextStyle::Size::title2, QFont::DemiBold);
    controls_ = new HistoryControls(*state_, header);
    header_->addWidget(headline_);
    header_->addStretch();
    header_->addWidget(controls_);
    layout->addWidget(header);

    summary_ = new HistorySelectionSummary(page);
    summary_->hide();
    layout->addWidget(summary_);
    // Clearing writes an empty selection. The resulting selectionChanged reaches refreshSummary,
    // which hides the card.
    connect(summary_, &HistorySelectionSummary::clearRequested, this,
            [this] { state_->setSelectedTime(std::nullopt); });

    const std::array<HistoryChartCard::Kind, 4> kinds{
        HistoryChartCard::Kind::temperature, HistoryChartCard::Kind::cpu, HistoryChartCard::Kind::fans,
        HistoryChartCard::Kind::cooling};
    // The cards are created in order and cards_ fills one slot at a time. A card can report
    // plotLaidOut before the later slots exist, hence the null checks in alignPlots.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        cards_[i] = new HistoryChartCard(kinds[i], *state_, page);
        cards_[i]->setSnapshot(snapshot_);
        layout->addWidget(cards_[i]);
        connect(cards_[i], &HistoryChartCard::plotLaidOut, this, &HistoryScreen::alignPlots);
    }
    // A second pass once all four cards exist, so every card gets the final shared inset.
    alignPlots();
    layout->addStretch();

    connect(state_, &HistorySharedState::selectionChanged, this, &HistoryScreen::refreshSummary);
    refreshSummary();
}

QString HistoryScreen::title() {
    return tr("History");
}

void HistoryScreen::setSnapshot(const DashboardSnapshot& snapshot) {
    snapshot_ = snapshot;
    // The tracker works on a copy and returns true only when the new bounds moved the window. Only
    // then is the copy written back, so an unchanged window raises no signal.
    HistoryViewport viewport = state_->viewport();
    if (tracker_.observe(HistoryBounds::of(snapshot_.history()), viewport)) {
        state_->setViewport(viewport);
    }
    for (HistoryChartCard* card : cards_) {
        card->setSnapshot(snapshot_);
    }
    // A new snapshot can move the summary to a nearer sample.
    refreshSummary();
}

bool HistoryScreen::headerIsStacked() const {
    return header_->direction() == QBoxLayout::TopToBottom;
}

void HistoryScreen::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    arrangeHeader();
}

void HistoryScreen::arrangeHeader() {
    // The title and the full controls side by side when both fit on one line, else one above the other.
    const int available = viewport()->width() - 48;
    const int needed =
        headline_->sizeHint().width() + header_->spacing() + controls_->fullLayout()->sizeHint().width();
    const bool stacked = needed > available;
    header_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    header_->setSpacing(stacked ? 10 : 6);
    // Stacked, the controls sit at the left under the title. Side by side, they keep the default
    // alignment after the stretch.
    header_->setAlignment(controls_, stacked ? Qt::AlignLeft : Qt::Alignment());
}

// The pass that takes the maximum must finish before any card is set. For example, labelled lefts
// of 40, 52 and 0 (a card with no chart) give every card an inset of 52.
void HistoryScreen::alignPlots() {
    // Every plot starts where the widest axis labels need it to.
    double inset = 0;
    // While the page is built, the cards still to come are not there yet.
    for (const HistoryChartCard* card : cards_) {
        if (card != nullptr) {
            inset = std::max(inset, card->labelledPlotLeft());
        }
    }
    for (HistoryChartCard* card : cards_) {
        if (card != nullptr) {
            card->setPlotInset(inset);
        }
    }
}

// The selected instant is matched to the nearest sample in the host and cooling histories. When
// nothing matches, the card is hidden without new texts, so it keeps its previous readings while
// out of sight.
void HistoryScreen::refreshSummary() {
    const auto& selected = state_->selectedTime();
    const auto selection =
        selected ? HistorySelection::nearest(*selected, snapshot_.history(), snapshot_.coolingHistory())
                 : std::nullopt;
    if (selection) {
        summary_->setSelection(*selection);
    }
    summary_->setVisible(selection.has_value());
}

} // namespace orvella
