// Asking a label for its sizes, as layouts do many times over between two changes of its text: the
// app's own label against a bare QLabel showing the same text.
#include <AppWidgets/Kit/DataLabel.hpp>
#include <QtGui/QFont>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace orvella {
namespace {

void ensureApplication() {
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "DataLabelBenchmark";
        static char* argv[] = {name, nullptr};
        auto* app = new QApplication(argc, argv);
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        return app;
    }();
    benchmark::DoNotOptimize(application);
}

// A process's name as a row shows it, in its isolate.
QString rowName() {
    return QChar(0x2068) + QStringLiteral("com.example.helper-process_gjpqy") + QChar(0x2069);
}

// A sentence that wraps over a few lines in a narrow card.
QString wrappingLine() {
    return QStringLiteral("Requested: ") + rowName() +
           QStringLiteral(" keeps the fans at their lowest speed while the machine stays cool enough, and "
                          "ramps them up only when it must.");
}

// A layout's questions between two changes of the text: the preferred and the least size.
template <typename Label> void BM_SizeHints(benchmark::State& state) {
    ensureApplication();
    Label label(rowName());
    for (auto _ : state) {
        benchmark::DoNotOptimize(label.sizeHint());
        benchmark::DoNotOptimize(label.minimumSizeHint());
    }
}

// A layout's question for a wrapping label: its height at the width it has.
template <typename Label> void BM_HeightForWidth(benchmark::State& state) {
    ensureApplication();
    Label label(wrappingLine());
    label.setWordWrap(true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(label.heightForWidth(240));
    }
}

// A new text each time, asked for its sizes once: nothing kept from before helps.
template <typename Label> void BM_NewTextThenSizeHints(benchmark::State& state) {
    ensureApplication();
    const std::array<QString, 2> texts{rowName(), rowName() + QStringLiteral("2")};
    Label label;
    std::size_t next = 0;
    for (auto _ : state) {
        label.setText(texts[next]);
        benchmark::DoNotOptimize(label.sizeHint());
        benchmark::DoNotOptimize(label.minimumSizeHint());
        next ^= 1U;
    }
}

BENCHMARK(BM_SizeHints<QLabel>)->Name("BM_SizeHints/QLabel");
BENCHMARK(BM_SizeHints<DataLabel>)->Name("BM_SizeHints/DataLabel");
BENCHMARK(BM_HeightForWidth<QLabel>)->Name("BM_HeightForWidth/QLabel");
BENCHMARK(BM_HeightForWidth<DataLabel>)->Name("BM_HeightForWidth/DataLabel");
BENCHMARK(BM_NewTextThenSizeHints<QLabel>)->Name("BM_NewTextThenSizeHints/QLabel");
BENCHMARK(BM_NewTextThenSizeHints<DataLabel>)->Name("BM_NewTextThenSizeHints/DataLabel");

} // namespace
} // namespace orvella
