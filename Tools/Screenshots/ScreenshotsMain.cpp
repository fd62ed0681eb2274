// Renders the app's screens offscreen into PNG files: orvella-screenshots <output folder>.
#include <AppFeatures/History/Testing/HistoryFixtures.hpp>
#include <AppWidgets/History/HistoryControls.hpp>
#include <AppWidgets/History/HistoryScreen.hpp>
#include <AppWidgets/History/HistorySharedState.hpp>
#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

using orvella::HistoryScreen;

// The default window's detail column, and its minimum.
const QSize sizes[] = {{750, 660}, {650, 500}};
// 2026-03-02 18:00 UTC: the end of every fixture history.
constexpr double end = 1772474400;

bool save(QWidget& widget, const QString& folder, const QString& name) {
    widget.show();
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "orvella-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

bool renderHistory(const QString& folder) {
    struct State {
        const char* name;
        std::function<orvella::DashboardSnapshot()> snapshot;
        std::function<void(HistoryScreen&)> prepare;
    };
    const State states[] = {
        {"history-empty", [] { return orvella::test::historySnapshot({}, {}, end); }, [](HistoryScreen&) {}},
        {"history-24h", [] { return orvella::test::busyHistorySnapshot(720, 120, end); },
         [](HistoryScreen&) {}},
        {"history-1h-selection", [] { return orvella::test::busyHistorySnapshot(720, 120, end); },
         [](HistoryScreen& screen) {
             orvella::HistoryViewport viewport = screen.state().viewport();
             viewport.selectRecent(orvella::HistoryRangePreset::oneHour);
             screen.state().setViewport(viewport);
             screen.state().setSelectedTime(end - 1500);
         }},
    };
    bool ok = true;
    for (const State& state : states) {
        for (const QSize size : sizes) {
            HistoryScreen screen(state.snapshot());
            screen.resize(size);
            screen.show();
            QApplication::processEvents();
            state.prepare(screen);
            const QString name = QStringLiteral("%1-%2x%3")
                                     .arg(QLatin1String(state.name))
                                     .arg(size.width())
                                     .arg(size.height());
            ok = save(screen, folder, name) && ok;
            // The whole page at the same width, so that the charts below the fold can be reviewed too.
            ok = save(*screen.widget(), folder, name + QStringLiteral("-page")) && ok;
        }
    }
    // The controls row on its own, where the full layout just fits and just does not.
    orvella::HistorySharedState shared(
        orvella::HistoryBounds::initialViewport(orvella::test::busyHistorySnapshot(720, 120, end).history()));
    orvella::HistoryControls controls(shared);
    const int full = controls.fullLayout()->sizeHint().width();
    const int height = controls.sizeHint().height() + 8;
    controls.resize(full, height);
    ok = save(controls, folder, QStringLiteral("history-controls-full")) && ok;
    controls.resize(full - 1, height);
    ok = save(controls, folder, QStringLiteral("history-controls-compact")) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvella-screenshots <output folder>\n");
        return 2;
    }
    // Fixed conditions, so that a change in the images is a change in the screens.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    setenv("TZ", "UTC", 1);
    tzset();
    QApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));

    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "orvella-screenshots: cannot create %s\n", argv[1]);
        return 1;
    }
    return renderHistory(folder) ? 0 : 1;
}
