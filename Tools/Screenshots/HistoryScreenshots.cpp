// Renders the history screen in its states, and its controls row where the full layout just fits.
#include "ScreenshotSupport.hpp"

#include <AppFeatures/History/Testing/HistoryFixtures.hpp>
#include <AppWidgets/History/HistoryControls.hpp>
#include <AppWidgets/History/HistoryScreen.hpp>
#include <AppWidgets/History/HistorySharedState.hpp>
#include <functional>

namespace orvella::screenshots {

// Saves three history states at each window size, then saves the controls row alone at two widths
// on either side of its full layout.
bool renderHistory(const QString& folder) {
    struct State {
        const char* name;
        std::function<DashboardSnapshot()> snapshot;
        std::function<void(HistoryScreen&)> prepare;
    };
    const State states[] = {
        {"history-empty", [] { return test::historySnapshot({}, {}, fixtureEnd); }, [](HistoryScreen&) {}},
        {"history-24h", [] { return test::busyHistorySnapshot(720, 120, fixtureEnd); },
         [](HistoryScreen&) {}},
        {"history-1h-selection", [] { return test::busyHistorySnapshot(720, 120, fixtureEnd); },
         [](HistoryScreen& screen) {
             // viewport() gives a copy, so the one-hour range takes effect only once it is written
             // back with setViewport.
             HistoryViewport viewport = screen.state().viewport();
             viewport.selectRecent(HistoryRangePreset::oneHour);
             screen.state().setViewport(viewport);
             // Selects a time 1500 before the fixture's end so the image shows a selection.
             screen.state().setSelectedTime(fixtureEnd - 1500);
         }},
    };
    bool ok = true;
    for (const State& state : states) {
        ok = saveAtWindowSizes<HistoryScreen>(
                 folder, QLatin1String(state.name),
                 [&state] { return std::make_unique<HistoryScreen>(state.snapshot()); }, state.prepare) &&
             ok;
    }
    // The controls row on its own, where the full layout just fits and just does not.
    HistorySharedState shared(
        HistoryBounds::initialViewport(test::busyHistorySnapshot(720, 120, fixtureEnd).history()));
    // The controls read the shared state, which is seeded with the initial viewport for the busy
    // fixture's history.
    HistoryControls controls(shared);
    // The width the full layout asks for.
    const int full = controls.fullLayout()->sizeHint().width();
    // Eight spare pixels below the row's hinted height.
    const int height = controls.sizeHint().height() + 8;
    controls.resize(full, height);
    ok = save(controls, folder, QStringLiteral("history-controls-full")) && ok;
    // One pixel under the full width, the widest size at which the full layout no longer fits.
    controls.resize(full - 1, height);
    ok = save(controls, folder, QStringLiteral("history-controls-compact")) && ok;
    return ok;
}

} // namespace orvella::screenshots
