// Building and painting each history chart into an offscreen image, against a bare polyline of the same
// points into the same image.
#include <AppFeatures/History/HistoryBounds.hpp>
#include <AppFeatures/History/HistoryChartSpecs.hpp>
#include <AppFeatures/History/Testing/HistoryFixtures.hpp>
#include <AppWidgets/Charts/PlotWidget.hpp>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace orvella {
namespace {

// Last time of every fixture history. The selection is drawn 600 before it.
constexpr double end = 1.77e9;
// All charts paint into 700 × 240 pixels. The bare baselines map x into 40 to 690 and y below 220
// to stay inside.
const QSize imageSize(700, 240);

// The static lambda creates one QApplication per process and keeps it for the whole run. A fixed
// 9-point font keeps text metrics the same on every machine.
void ensureApplication() {
    static QApplication* application = [] {
        // An overwrite argument of 0 keeps any platform already set in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "HistoryChartsBenchmark";
        static char* argv[] = {name, nullptr};
        auto* app = new QApplication(argc, argv);
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        return app;
    }();
    benchmark::DoNotOptimize(application);
}

enum class Chart { temperature, cpu, fans, cooling };

// The domain comes from the viewport and the host, so every chart of one snapshot shares one time
// span.
PlotSpec specFor(Chart chart, const DashboardSnapshot& snapshot, const HistoryViewport& viewport) {
    const TimeInterval domain = HistoryBounds::chartDomain(viewport, snapshot.host());
    const std::optional<double> selection = end - 600;
    switch (chart) {
    case Chart::temperature:
        return HistoryChartSpecs::temperature(HostHistoryChartData::temperaturePoints(snapshot.history()),
                                              domain, selection);
    case Chart::cpu:
        return HistoryChartSpecs::cpu(HostHistoryChartData::cpuPoints(snapshot.history()), domain, selection);
    case Chart::fans:
        return HistoryChartSpecs::fans(FanHistoryPoint::makePoints(snapshot.history()), domain, selection);
    case Chart::cooling:
        // Cooling is the only chart that takes a second input, the intervals in which cooling was
        // applied.
        return HistoryChartSpecs::cooling(
            CoolingHistoryChartData::points(snapshot.coolingHistory()),
            CoolingHistoryChartData::applicationIntervals(snapshot.coolingHistory()), domain, selection);
    }
    // Reached only for a value outside the four enumerators; it yields a default spec.
    return {};
}

// Points in the chart's work: the line's data, once per series.
void paintChart(QImage& image, Chart chart, const DashboardSnapshot& snapshot,
                const HistoryViewport& viewport, const PlotTextMetrics& metrics, const QLocale& locale) {
    // Clearing first means each iteration paints onto the same white image instead of over the
    // last chart.
    image.fill(Qt::white);
    QPainter painter(&image);
    // Building the scene happens inside the timing, so chart numbers include layout as well as
    // painting.
    const PlotScene scene =
        buildPlotScene(specFor(chart, snapshot, viewport), QSizeF(imageSize), metrics, locale);
    PlotWidget::paintScene(painter, scene, QApplication::palette());
}

// What every chart benchmark paints from: a busy history of the benchmark's size, shown whole.
struct ChartInputs {
    // range(0) is the sample count. viewport and metrics are initialised after snapshot because
    // the members are declared in that order, and viewport reads snapshot.
    explicit ChartInputs(const benchmark::State& state)
        : snapshot(test::busyHistorySnapshot(static_cast<std::size_t>(state.range(0)), 60, end, 2)),
          viewport(HistoryBounds::initialViewport(snapshot.history())),
          metrics(PlotWidget::textMetrics(QApplication::font())) {}

    void paint(QImage& image, Chart chart) const {
        paintChart(image, chart, snapshot, viewport, metrics, locale);
    }

    DashboardSnapshot snapshot;
    HistoryViewport viewport;
    PlotTextMetrics metrics;
    // A fixed locale keeps axis labels the same whatever the machine's settings.
    QLocale locale{QLocale::English, QLocale::UnitedStates};
};

void chartBenchmark(benchmark::State& state, Chart chart) {
    ensureApplication();
    const ChartInputs inputs(state);
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        inputs.paint(image, chart);
        benchmark::DoNotOptimize(image.constBits());
    }
    // Items are samples, so 1800-sample runs show cost per point beside the 600-sample ones.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}

// The baseline: the same number of points as one series, already in pixels, drawn as one antialiased line.
void BM_BarePolyline(benchmark::State& state) {
    ensureApplication();
    const auto count = static_cast<std::size_t>(state.range(0));
    const DashboardSnapshot snapshot = test::busyHistorySnapshot(count, 60, end, 2);
    const auto points = HostHistoryChartData::temperaturePoints(snapshot.history());
    QPolygonF polyline;
    // Dividing by span needs at least two points with different times; otherwise span is zero.
    const double first = points.front().time;
    const double span = points.back().time - first;
    for (const HistoryChartPoint& point : points) {
        // The first point maps to x = 40 and the last to x = 690. A value of 40 lands at y = 220 −
        // 100 = 120.
        polyline << QPointF(40 + (point.time - first) / span * 650, 220 - point.value * 2.5);
    }
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xFF, 0x95, 0x00), 2));
        painter.drawPolyline(polyline);
        // Ending the painter before DoNotOptimize makes sure the drawing has finished when the
        // image is read.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * static_cast<std::int64_t>(count)));
}

void BM_TemperatureChart(benchmark::State& state) {
    chartBenchmark(state, Chart::temperature);
}
void BM_CpuChart(benchmark::State& state) {
    chartBenchmark(state, Chart::cpu);
}
void BM_FanChartTwoFans(benchmark::State& state) {
    chartBenchmark(state, Chart::fans);
}
void BM_CoolingChart(benchmark::State& state) {
    chartBenchmark(state, Chart::cooling);
}

// Laying out one chart without painting it: axes, labels and paths. Time labels are where the local time
// zone is looked up, which with TZ unset can mean reading the zone's file again.
void BM_TemperatureSceneOnly(benchmark::State& state) {
    ensureApplication();
    const ChartInputs inputs(state);
    // The spec is built once before timing, so only buildPlotScene is measured.
    const PlotSpec description = specFor(Chart::temperature, inputs.snapshot, inputs.viewport);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            buildPlotScene(description, QSizeF(imageSize), inputs.metrics, inputs.locale));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}

// The baseline of laying out: the same points mapped to pixels, nothing else.
void BM_BareMapping(benchmark::State& state) {
    ensureApplication();
    const ChartInputs inputs(state);
    const PlotSpec description = specFor(Chart::temperature, inputs.snapshot, inputs.viewport);
    // The temperature spec's first series supplies the points, already in chart units.
    const std::vector<QPointF>& points = description.series.front().points;
    const double first = points.front().x();
    const double span = points.back().x() - first;
    for (auto _ : state) {
        std::vector<QPointF> pixels;
        pixels.reserve(points.size());
        for (const QPointF& point : points) {
            pixels.emplace_back(40 + (point.x() - first) / span * 650, 220 - point.y() * 2.5);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}

// One repaint of the whole screen's charts: what a new snapshot or a pan step costs.
void BM_AllFourCharts(benchmark::State& state) {
    ensureApplication();
    const ChartInputs inputs(state);
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        for (const Chart chart : {Chart::temperature, Chart::cpu, Chart::fans, Chart::cooling}) {
            inputs.paint(image, chart);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

// Each benchmark runs at 600 and at 1800 samples, matching the chart benchmarks' sizes.
BENCHMARK(BM_BarePolyline)->Arg(600)->Arg(1800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TemperatureChart)->Arg(600)->Arg(1800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CpuChart)->Arg(600)->Arg(1800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FanChartTwoFans)->Arg(600)->Arg(1800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoolingChart)->Arg(600)->Arg(1800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareMapping)->Arg(1800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TemperatureSceneOnly)->Arg(1800)->Unit(benchmark::kMicrosecond);
// All four charts run only at 600 samples and report no item count, so the figure is time per full
// repaint.
BENCHMARK(BM_AllFourCharts)->Arg(600)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
