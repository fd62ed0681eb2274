// Building the overview page and passing each snapshot on.
#include <AppFeatures/Dashboard/DashboardViewModel.hpp>
#include <AppFeatures/Overview/OverviewPresentation.hpp>
#include <AppWidgets/Kit/CardSurface.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <AppWidgets/Kit/ScreenPage.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <AppWidgets/Overview/ImpactRow.hpp>
#include <AppWidgets/Overview/MetricCard.hpp>
#include <AppWidgets/Overview/OverviewScreen.hpp>
#include <AppWidgets/Overview/OverviewTemperatureCard.hpp>
#include <AppWidgets/Overview/StateBadge.hpp>
#include <AppWidgets/Overview/TechnicalDetails.hpp>
#include <AppWidgets/Overview/WorkloadSignatureCard.hpp>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace orvella {
// The constructor builds every widget of the page once, from top to bottom: the header, four
// metric cards, the chart, the heating-now card, the slot for the workload card and the technical
// details. Later calls to setSnapshot only refill these widgets. The one exception is the workload
// card, which setSnapshot creates and deletes.
OverviewScreen::OverviewScreen(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("overview.screen"));
    setAccessibleName(title());
    // setUpScreenPage installs the page on this scroll area and returns the page's column layout.
    // Its parentWidget() is the page, which becomes the parent of everything below.
    QVBoxLayout* layout = setUpScreenPage(this, {.padding = 24, .spacing = 18});
    QWidget* page = layout->parentWidget();

    // The state in words beside its badge, read as one element.
    header_ = new QWidget(page);
    header_->setObjectName(QStringLiteral("overview.thermal-state"));
    auto* header = new QHBoxLayout(header_);
    header->setContentsMargins(0, 0, 0, 0);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    thermalTitle_ = new DataLabel(header_);
    TextStyle::setSize(thermalTitle_, TextStyle::Size::largeTitle, QFont::DemiBold);
    thermalSummary_ = new DataLabel(header_);
    thermalSummary_->setWordWrap(true);
    TextStyle::setSecondary(thermalSummary_);
    words->addWidget(thermalTitle_);
    words->addWidget(thermalSummary_);
    // The stretch factor 1 gives all spare width to the column of words, so the badge keeps its
    // own width at the right edge.
    header->addLayout(words, 1);
    badge_ = new StateBadge(header_);
    // Level with the title's line rather than the middle of both lines.
    header->addWidget(badge_, 0, Qt::AlignTop);
    layout->addWidget(header_);

    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(12);
    // The loop binds a reference to each array slot so that assigning `card` fills cards_. Equal
    // stretch factors of 1 split the row's width evenly among the four cards.
    for (MetricCard*& card : cards_) {
        card = new MetricCard(page);
        metrics->addWidget(card, 1);
    }
    layout->addLayout(metrics);

    chart_ = new OverviewTemperatureCard(page);
    layout->addWidget(chart_);

    auto* heating = new CardSurface(page);
    // The card is also kept as a plain QWidget so that heatingNow() can hand it out.
    heatingNow_ = heating;
    heating->setObjectName(QStringLiteral("overview.heating-now"));
    heating->setAccessibleName(tr("Heating now"));
    auto* heatingLayout = new QVBoxLayout(heating);
    heatingLayout->setContentsMargins(0, 0, 0, 0);
    heatingLayout->setSpacing(10);
    auto* heatingHeader = new QHBoxLayout;
    auto* heatingTitle = new DataLabel(tr("Heating now"), heating);
    TextStyle::setSize(heatingTitle, TextStyle::Size::headline);
    auto* caveat = new DataLabel(tr("Association, not causation"), heating);
    TextStyle::setSize(caveat, TextStyle::Size::caption);
    TextStyle::setSecondary(caveat);
    heatingHeader->addWidget(heatingTitle);
    heatingHeader->addStretch();
    heatingHeader->addWidget(caveat);
    heatingLayout->addLayout(heatingHeader);
    // This label is shown by setSnapshot only while the snapshot has no impacts, so it stands in
    // for the rows.
    collecting_ = new DataLabel(tr("Collecting enough history to rank workloads."), heating);
    collecting_->setWordWrap(true);
    TextStyle::setSecondary(collecting_);
    heatingLayout->addWidget(collecting_);
    // shownImpacts (5) rows are created hidden. setSnapshot fills and shows as many of them as
    // there are impacts.
    for (ImpactRow*& row : rows_) {
        row = new ImpactRow(heating);
        row->hide();
        heatingLayout->addWidget(row);
    }
    layout->addWidget(heating);

    // The workload card comes and goes here, between the processes and the technical details.
    workloadSlot_ = new QVBoxLayout;
    workloadSlot_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(workloadSlot_);

    disclosure_ = new Disclosure(tr("Technical details"), page);
    disclosure_->setObjectName(QStringLiteral("overview.technical-details"));
    disclosure_->setContentsMargins(4, 0, 4, 0);
    disclosure_->toggle()->setAccessibleName(tr("Technical details"));
    disclosure_->setSymbol(QStringLiteral("info.circle"));
    // The grid has no parent here; it is handed to the disclosure as its content on the next line.
    details_ = new TechnicalDetails;
    disclosure_->setContent(details_);
    // Forwarding the disclosure's own signal means a user's click and a call to setShowsAdvanced
    // both reach listeners through showsAdvancedToggled.
    connect(disclosure_, &Disclosure::expandedChanged, this, &OverviewScreen::showsAdvancedToggled);
    layout->addWidget(disclosure_);
    // The trailing stretch keeps the cards packed at the top when the page is taller than its
    // content.
    layout->addStretch();
}

QString OverviewScreen::title() {
    return tr("Overview");
}

void OverviewScreen::setSnapshot(const DashboardSnapshot& snapshot) {
    // OverviewPresentation derives every text on this page from the snapshot. The widgets below
    // only receive its results.
    const OverviewPresentation overview(snapshot);
    const ProductThermalState state = snapshot.host().thermalState;
    thermalTitle_->setText(overview.thermalTitle());
    thermalSummary_->setText(overview.thermalSummary());
    badge_->setState(state);
    // The header's accessible name and description repeat the two labels' texts, so a screen
    // reader announces the header as a single element.
    header_->setAccessibleName(overview.thermalTitle());
    header_->setAccessibleDescription(overview.thermalSummary());

    const auto contents = overview.metricCards();
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        // The contents are paired with the cards by index: contents[0] goes to cards_[0] and so on
        // through the fourth card.
        cards_[i]->setContent(contents[i]);
    }

    chart_->setHistory(snapshot.history());

    const auto impacts = overview.heatingNowImpacts();
    impactCount_ = static_cast<int>(impacts.size());
    collecting_->setVisible(impacts.empty());
    // With 2 impacts, rows 0 and 1 get new impacts and are shown, while rows 2 to 4 are hidden and
    // keep whatever impact they last held. Impacts past the fifth get no row.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (i < impacts.size()) {
            rows_[i]->setImpact(impacts[i]);
        }
        rows_[i]->setVisible(i < impacts.size());
    }

    // A null match means no workload is worth a card for this snapshot.
    const WorkloadSignatureMatch* match = overview.preferredSignatureMatch();
    if (match != nullptr) {
        // A card that stays keeps its details open or closed, whichever workload it now shows.
        if (workloadCard_ == nullptr) {
            // The card is parented to widget(), the scroll area's content page, where
            // workloadSlot_ lives.
            workloadCard_ = new WorkloadSignatureCard(widget());
            workloadSlot_->addWidget(workloadCard_);
            // At once rather than when the layout gets to it, so that the card shows with this snapshot.
            workloadCard_->show();
        }
        // The snapshot's own generation instant serves as "now", so any times the card derives are
        // measured against the moment the snapshot was taken.
        workloadCard_->setMatch(*match, snapshot.generatedAt().rawValue());
    } else if (workloadCard_ != nullptr) {
        // Deleting the widget also takes it out of workloadSlot_. A later match builds a fresh
        // card, so its details do not carry over from the deleted one.
        delete workloadCard_;
        workloadCard_ = nullptr;
    }

    // The details are refreshed even while the disclosure is closed, so they are current as soon
    // as it opens.
    details_->setSnapshot(snapshot);
}

bool OverviewScreen::showsAdvanced() const {
    // The disclosure's expansion is the only record of this setting; no copy is kept on the
    // screen.
    return disclosure_->isExpanded();
}

void OverviewScreen::setShowsAdvanced(bool shows) {
    disclosure_->setExpanded(shows);
}

void OverviewScreen::bindShowsAdvanced(DashboardViewModel& model) {
    // The model's value is applied before either connection exists, so this first expansion change
    // is not written back to the model.
    setShowsAdvanced(model.showsAdvancedDetails());
    // The model signals every assignment, changed or not; the disclosure signals real changes only.
    connect(&model, &DashboardViewModel::showsAdvancedDetailsChanged, this,
            &OverviewScreen::setShowsAdvanced);
    // The model is the context object, so this connection is dropped when the model is destroyed.
    // Until then, the lambda's captured reference to the model stays usable.
    connect(this, &OverviewScreen::showsAdvancedToggled, &model, [&model](bool shows) {
        if (model.showsAdvancedDetails() != shows) {
            model.setShowsAdvancedDetails(shows);
        }
    });
}

} // namespace orvella
