// Updating the shown overview and impact screens in place with a new snapshot (20 impacts, 600 history
// samples), against computing the same texts and chart description without any widget.
#include <AppFeatures/History/HistoryChartSpecs.hpp>
#include <AppFeatures/History/HostHistoryChartData.hpp>
#include <AppFeatures/Overview/ImpactRowPresentation.hpp>
#include <AppFeatures/Overview/ImpactScorePairs.hpp>
#include <AppFeatures/Overview/OverviewPresentation.hpp>
#include <AppFeatures/Overview/TechnicalDetailsRows.hpp>
#include <AppFeatures/Overview/Testing/OverviewFixtures.hpp>
#include <AppFeatures/Overview/WorkloadCardPresentation.hpp>
#include <AppWidgets/Overview/ImpactScreen.hpp>
#include <AppWidgets/Overview/OverviewScreen.hpp>
#include <QtGui/QFont>
#include <QtWidgets/QApplication>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace orvella {
namespace {

// The first snapshot is built to end here and the second to end + 60, so the two differ in their
// time as well as in their texts.
constexpr double end = 1.77e9;
constexpr std::size_t impacts = 20;
constexpr std::size_t historySamples = 600;

// Creates one QApplication on the first call and keeps it for the process; later calls only return
// it. setenv with overwrite 0 keeps any platform already set in the environment and otherwise
// selects offscreen. The fixed locale and font keep number formatting and text measurement the
// same from machine to machine.
void ensureApplication() {
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication keeps referring to argc and argv for its whole life, so they are static
        // rather than locals of the lambda.
        static int argc = 1;
        static char name[] = "OverviewScreensBenchmark";
        static char* argv[] = {name, nullptr};
        auto* app = new QApplication(argc, argv);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        return app;
    }();
    // Uses the pointer so the one-time initialization is not treated as dead.
    benchmark::DoNotOptimize(application);
}

// Two snapshots a minute apart whose every text differs, so that each update really changes the screens.
std::array<DashboardSnapshot, 2> alternatingSnapshots() {
    // The second snapshot has one more history sample (601 against 600), so the history-derived
    // texts and chart also change between updates.
    return {test::rankedImpactsSnapshot(impacts, end, historySamples),
            test::rankedImpactsSnapshot(impacts, end + 60, historySamples + 1)};
}

// Everything the two screens show of one snapshot, as texts and one chart description.
std::size_t buildTexts(const DashboardSnapshot& snapshot) {
    // A running sum of the lengths of every text built, returned so the compiler cannot drop the
    // work.
    std::size_t size = 0;
    const OverviewPresentation overview(snapshot);
    size += static_cast<std::size_t>(overview.thermalTitle().size() + overview.thermalSummary().size());
    for (const MetricCardContent& card : overview.metricCards()) {
        size += static_cast<std::size_t>(card.title.size() + card.value.size() + card.detail.size());
    }
    // Reused for the heating-now rows of the overview and again for every impact of the snapshot
    // on the impact screen.
    const auto rowTexts = [&size](const ProcessImpact& impact) {
        const ImpactRowPresentation row(impact);
        size += static_cast<std::size_t>(row.executableName().size() + row.evidenceLine().size() +
                                         row.scoreText().size() + row.accessibilityValue().size());
    };
    for (const ProcessImpact& impact : overview.heatingNowImpacts()) {
        rowTexts(impact);
    }
    // The workload card exists only when the overview has a preferred match; an absent status line
    // counts as an empty string.
    if (const WorkloadSignatureMatch* match = overview.preferredSignatureMatch()) {
        const WorkloadCardPresentation card(*match, snapshot.generatedAt().rawValue());
        size += static_cast<std::size_t>(card.statusTitle().size() +
                                         card.statusLine().value_or(QString()).size() +
                                         card.confidenceText().size() + card.maturityText().size() +
                                         card.previousMatchesText().size() + card.processesText().size());
    }
    for (const TechnicalDetailsRow& row : technicalDetailsRows(snapshot)) {
        size += static_cast<std::size_t>(row.label.size() + row.value.size());
    }
    const auto points = HostHistoryChartData::temperaturePoints(snapshot.history());
    const PlotSpec chart = HistoryChartSpecs::temperature(points, std::nullopt, std::nullopt);
    // Only whether the summary is empty is added, 1 or 0; the chart itself is kept alive through
    // DoNotOptimize below.
    size += HostHistoryChartData::temperatureSummary(points).size() > 0 ? 1 : 0;
    benchmark::DoNotOptimize(chart);
    for (const ProcessImpact& impact : snapshot.processImpacts()) {
        rowTexts(impact);
        for (const ImpactScorePair& pair : impactScorePairs(impact)) {
            size += static_cast<std::size_t>(pair.title.size() + pair.value.size());
        }
    }
    return size;
}

// The baseline: the texts alone.
void BM_BuildTextsAlone(benchmark::State& state) {
    // Needed even without widgets, since the text formatting uses the default locale set there.
    ensureApplication();
    const auto snapshots = alternatingSnapshots();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildTexts(snapshots[next]));
        // Flips between 0 and 1, so consecutive iterations alternate the two snapshots.
        next ^= 1U;
    }
}

// Both screens shown and laid out; each iteration gives them the next snapshot and lets the layouts
// settle, as the event loop would before painting.
void BM_UpdateOverviewAndImpactInPlace(benchmark::State& state) {
    ensureApplication();
    const auto snapshots = alternatingSnapshots();
    OverviewScreen overview;
    ImpactScreen impact;
    // Both screens get the same fixed size and are shown, so their layouts do real geometry work.
    for (QWidget* screen : {static_cast<QWidget*>(&overview), static_cast<QWidget*>(&impact)}) {
        screen->resize(750, 660);
        screen->show();
    }
    // Warm-up with the second snapshot outside the timing, so first-show work is done and the
    // first timed update with snapshots[0] is a real change.
    overview.setSnapshot(snapshots[1]);
    impact.setSnapshot(snapshots[1]);
    QApplication::processEvents();
    std::size_t next = 0;
    for (auto _ : state) {
        overview.setSnapshot(snapshots[next]);
        impact.setSnapshot(snapshots[next]);
        // Delivers only the pending layout requests; painting and other posted events are not
        // processed inside the timing.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        next ^= 1U;
    }
}

BENCHMARK(BM_BuildTextsAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateOverviewAndImpactInPlace)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
