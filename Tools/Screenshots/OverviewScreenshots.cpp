// Renders the overview and impact screens in their states.
#include "ScreenshotSupport.hpp"

#include <AppFeatures/Overview/Testing/OverviewFixtures.hpp>
#include <AppWidgets/Overview/ImpactScreen.hpp>
#include <AppWidgets/Overview/OverviewScreen.hpp>
#include <functional>

namespace orvella::screenshots {
namespace {

// Each state at each window size, as the window shows it and as the whole page.
template <typename Screen>
bool renderStates(const QString& folder, const char* name, const DashboardSnapshot& snapshot,
                  const std::function<void(Screen&)>& prepare) {
    return saveAtWindowSizes<Screen>(
        folder, QLatin1String(name),
        [&snapshot] {
            auto screen = std::make_unique<Screen>();
            screen->setSnapshot(snapshot);
            return screen;
        },
        prepare);
}

} // namespace

bool renderOverview(const QString& folder) {
    bool ok = true;
    ok = renderStates<OverviewScreen>(folder, "overview-nominal", test::nominalOverviewSnapshot(fixtureEnd),
                                      [](OverviewScreen&) {}) &&
         ok;
    ok = renderStates<OverviewScreen>(folder, "overview-critical-details",
                                      test::criticalOverviewSnapshot(fixtureEnd),
                                      [](OverviewScreen& screen) { screen.setShowsAdvanced(true); }) &&
         ok;
    ok = renderStates<OverviewScreen>(folder, "overview-no-impacts",
                                      test::collectingOverviewSnapshot(fixtureEnd), [](OverviewScreen&) {}) &&
         ok;
    return ok;
}

bool renderImpact(const QString& folder) {
    bool ok = true;
    ok = renderStates<ImpactScreen>(folder, "impact-20", test::rankedImpactsSnapshot(20, fixtureEnd),
                                    [](ImpactScreen&) {}) &&
         ok;
    // Names that would act on the text around them, shown as what they are made of.
    ok = renderStates<ImpactScreen>(folder, "impact-names", test::shownNamesSnapshot(fixtureEnd),
                                    [](ImpactScreen&) {}) &&
         ok;
    ok = renderStates<ImpactScreen>(folder, "impact-empty", test::rankedImpactsSnapshot(0, fixtureEnd),
                                    [](ImpactScreen&) {}) &&
         ok;
    return ok;
}

} // namespace orvella::screenshots
