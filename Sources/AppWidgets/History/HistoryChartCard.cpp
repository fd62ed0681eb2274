// Chart cards of the history screen.
#include <AppFeatures/History/HistoryBounds.hpp>
#include <AppFeatures/History/HistoryChartSpecs.hpp>
#include <AppWidgets/Charts/PlotWidget.hpp>
#include <AppWidgets/History/EmptyChartState.hpp>
#include <AppWidgets/History/HistoryChartCard.hpp>
#include <AppWidgets/History/HistoryInteractionSurface.hpp>
#include <AppWidgets/History/HistorySharedState.hpp>
#include <AppWidgets/Kit/DataLabel.hpp>
#include <AppWidgets/Kit/IconRegistry.hpp>
#include <AppWidgets/Kit/TextStyle.hpp>
#include <QtCore/QCoreApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace orvella {
namespace {

// Plain C strings: title, accessibleName, emptyTitle and emptyMessage are marked for the
// "HistoryCharts" context and translated where they are used. identifier and symbol are used
// exactly as written.
struct CardTexts {
    const char* identifier;
    const char* title;
    const char* accessibleName;
    const char* symbol;
    const char* emptyTitle;
    const char* emptyMessage;
};

// The empty return is reached only for a kind outside the enumerators, and it leaves all six
// pointers null.
CardTexts texts(HistoryChartCard::Kind kind) {
    switch (kind) {
    case HistoryChartCard::Kind::temperature:
        return {"chart.temperature",
                QT_TRANSLATE_NOOP("HistoryCharts", "Temperature · recent"),
                QT_TRANSLATE_NOOP("HistoryCharts", "Temperature history"),
                "thermometer",
                QT_TRANSLATE_NOOP("HistoryCharts", "Temperature history unavailable"),
                QT_TRANSLATE_NOOP("HistoryCharts", "Other system metrics continue to work.")};
    case HistoryChartCard::Kind::cpu:
        return {"chart.cpu",
                QT_TRANSLATE_NOOP("HistoryCharts", "CPU · recent"),
                QT_TRANSLATE_NOOP("HistoryCharts", "CPU history"),
                "cpu",
                QT_TRANSLATE_NOOP("HistoryCharts", "CPU history unavailable"),
                QT_TRANSLATE_NOOP("HistoryCharts", "Waiting for a valid system sample.")};
    case HistoryChartCard::Kind::fans:
        return {"chart.fans",
                QT_TRANSLATE_NOOP("HistoryCharts", "Fan speed · recent"),
                QT_TRANSLATE_NOOP("HistoryCharts", "Fan speed history"),
                "fan",
                QT_TRANSLATE_NOOP("HistoryCharts", "Fan speed history unavailable"),
                QT_TRANSLATE_NOOP("HistoryCharts", "Waiting for valid fan readings.")};
    case HistoryChartCard::Kind::cooling:
        return {"chart.cooling-demand",
                QT_TRANSLATE_NOOP("HistoryCharts", "Cooling demand"),
                QT_TRANSLATE_NOOP("HistoryCharts", "Cooling demand and ownership history"),
                "fan",
                QT_TRANSLATE_NOOP("HistoryCharts", "Cooling history unavailable"),
                QT_TRANSLATE_NOOP("HistoryCharts", "New demand and ownership samples will appear here.")};
    }
    return {};
}

// The context must match the one in QT_TRANSLATE_NOOP. With any other context the lookup finds
// nothing and returns the source text.
QString translated(const char* text) {
    return QCoreApplication::translate("HistoryCharts", text);
}

} // namespace

// These are the chart areas' heights. The card adds padding on both sides, so a temperature card
// is 250 + 2 × padding high.
int HistoryChartCard::chartHeight(Kind kind) {
    switch (kind) {
    case Kind::temperature:
        return 250;
    case Kind::cpu:
        return 220;
    case Kind::fans:
        return 240;
    case Kind::cooling:
        return 220;
    }
    return 220;
}

QLabel* HistoryChartCard::makeTitle(const QString& text, QWidget* parent) {
    auto* title = new DataLabel(text, parent);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    return title;
}

HistoryChartCard::HistoryChartCard(Kind kind, HistorySharedState& state, QWidget* parent)
    : CardSurface(parent), kind_(kind), state_(state), stack_(new QStackedWidget(this)) {
    const CardTexts text = texts(kind);
    setObjectName(QString::fromLatin1(text.identifier));
    setFixedHeight(chartHeight(kind) + 2 * padding);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(titleSpacing);
    auto* header = new QHBoxLayout;
    header->addWidget(makeTitle(translated(text.title), this));
    // Only the cooling card carries a key, placed at the header's trailing end.
    if (kind == Kind::cooling) {
        header->addStretch();
        // The key to the shaded stretches.
        auto* key = new DataLabel(this);
        // A transparent 10×10 pixmap holding a 10×7 rounded bar drawn from y = 2. The braces end
        // the painter before the label takes the pixmap.
        QPixmap swatch(10, 10);
        swatch.fill(Qt::transparent);
        {
            QPainter painter(&swatch);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgb(PlotColour::purple().rgb));
            painter.drawRoundedRect(QRectF(0, 2, 10, 7), 1.5, 1.5);
        }
        key->setPixmap(swatch);
        key->setProperty(IconRegistry::symbolProperty, QStringLiteral("rectangle.fill"));
        auto* keyText = new DataLabel(tr("App control"), this);
        TextStyle::setSize(keyText, TextStyle::Size::caption);
        TextStyle::setInk(keyText, PresentationTint::purple);
        header->addWidget(key);
        header->addWidget(keyText);
    }
    layout->addLayout(header);
    layout->addWidget(stack_, 1);

    // The stack holds the empty state and the plot. setSnapshot picks between them.
    empty_ = new EmptyChartState(QString::fromLatin1(text.symbol), translated(text.emptyTitle),
                                 translated(text.emptyMessage), stack_);
    plot_ = new PlotWidget(stack_);
    plot_->setFocusPolicy(Qt::StrongFocus);
    plot_->setAccessibleName(translated(text.accessibleName));
    stack_->addWidget(empty_);
    stack_->addWidget(plot_);

    // The interaction layer is a child of the plot. It is bound to the shared viewport and
    // selection, so panning or selecting on any card affects all of them.
    surface_ = new HistoryInteractionSurface(
        HistoryChartInteraction(state_.viewportBinding(), state_.selectionBinding(), {}), plot_);
    // The layer covers only the plot rectangle and follows it on each relayout.
    connect(plot_, &PlotWidget::plotRectChanged, surface_, [this](QRectF plotRect) {
        surface_->setGeometry(plotRect.toAlignedRect());
        emit plotLaidOut();
    });
    // A change to the shared state, from any card, redraws this card.
    connect(&state_, &HistorySharedState::viewportChanged, this, &HistoryChartCard::refresh);
    connect(&state_, &HistorySharedState::selectionChanged, this, &HistoryChartCard::refresh);
}

// For each kind this derives the points, checks them against that kind's minimum, and gives the
// interaction its sample times. Temperature takes times from its derived points. CPU and fans take
// them from every history sample.
void HistoryChartCard::setSnapshot(const DashboardSnapshot& snapshot) {
    const std::vector<HostSample>& history = snapshot.history();
    newest_ = snapshot.host();
    switch (kind_) {
    case Kind::temperature:
        hostPoints_ = HostHistoryChartData::temperaturePoints(history);
        drawable_ = hostPoints_.size() >= HostHistoryChartData::temperaturePointsNeeded;
        surface_->interaction().setSampleTimes([&] {
            std::vector<double> times;
            for (const HistoryChartPoint& point : hostPoints_) {
                times.push_back(point.time);
            }
            return times;
        }());
        plot_->setAccessibleDescription(HostHistoryChartData::temperatureSummary(hostPoints_));
        break;
    case Kind::cpu:
        hostPoints_ = HostHistoryChartData::cpuPoints(history);
        // CPU draws with a single point. The other kinds need their own minimum counts.
        drawable_ = !hostPoints_.empty();
        surface_->interaction().setSampleTimes(HostHistoryChartData::sampleTimes(history));
        plot_->setAccessibleDescription(HostHistoryChartData::cpuSummary(hostPoints_));
        break;
    case Kind::fans:
        fanPoints_ = FanHistoryPoint::makePoints(history);
        drawable_ = fanPoints_.size() >= FanHistoryChartData::pointsNeeded;
        surface_->interaction().setSampleTimes(HostHistoryChartData::sampleTimes(history));
        plot_->setAccessibleDescription(FanHistoryChartData::summary(fanPoints_));
        break;
    case Kind::cooling:
        coolingPoints_ = CoolingHistoryChartData::points(snapshot.coolingHistory());
        intervals_ = CoolingHistoryChartData::applicationIntervals(snapshot.coolingHistory());
        drawable_ = snapshot.coolingHistory().size() >= CoolingHistoryChartData::samplesNeeded;
        surface_->interaction().setSampleTimes(
            CoolingHistoryChartData::sampleTimes(snapshot.coolingHistory()));
        break;
    }
    // refresh returns early when nothing is drawable, so an empty card keeps its last spec hidden
    // behind the empty state.
    stack_->setCurrentWidget(drawable_ ? static_cast<QWidget*>(plot_) : empty_);
    refresh();
}

double HistoryChartCard::labelledPlotLeft() const {
    // Reports 0 while the empty state shows, since there is then no plot edge.
    return showsChart() ? plot_->labelledPlotLeft() : 0;
}

void HistoryChartCard::setPlotInset(double inset) {
    // An exact match skips the redraw. A changed inset takes effect as spec.leadingInset in
    // refresh.
    if (inset == plotInset_) {
        return;
    }
    plotInset_ = inset;
    refresh();
}

bool HistoryChartCard::showsChart() const {
    return stack_->currentWidget() == plot_;
}

QString HistoryChartCard::accessibleSummary() const {
    return plot_->accessibleDescription();
}

void HistoryChartCard::refresh() {
    // Nothing is drawn until setSnapshot has supplied a newest host sample, because the domain is
    // measured from it.
    if (!drawable_ || !newest_) {
        return;
    }
    const TimeInterval domain = HistoryBounds::chartDomain(state_.viewport(), *newest_);
    const std::optional<double> selection = state_.selectedTime();
    PlotSpec spec = [&] {
        switch (kind_) {
        case Kind::temperature:
            return HistoryChartSpecs::temperature(hostPoints_, domain, selection);
        case Kind::cpu:
            return HistoryChartSpecs::cpu(hostPoints_, domain, selection);
        case Kind::fans:
            return HistoryChartSpecs::fans(fanPoints_, domain, selection);
        case Kind::cooling:
            // Cooling leaves the switch and takes the return below, which kinds outside the
            // enumerators also reach.
            break;
        }
        return HistoryChartSpecs::cooling(coolingPoints_, intervals_, domain, selection);
    }();
    spec.leadingInset = plotInset_;
    plot_->setSpec(std::move(spec));
    // This is emitted after every new spec as well as when the plot rectangle moves.
    emit plotLaidOut();
}

} // namespace orvella
