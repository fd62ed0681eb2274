// Renders the shell's views: the window with the sidebar in both placeholders and each section, the window at
// its minimum size with the sidebar folded away and laid over the detail, the settings
// screen on a controllable and a monitoring-only Mac, and the popover with and without a snapshot.
#include "ScreenshotSupport.hpp"

#include <AppFeatures/Shell/Testing/FixedDashboard.hpp>
#include <AppFeatures/Shell/Testing/ShellFixtures.hpp>
#include <AppWidgets/Dashboard/DashboardView.hpp>
#include <AppWidgets/Popover/StatusPopoverView.hpp>
#include <AppWidgets/Settings/SettingsView.hpp>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>

namespace orvella::screenshots {
namespace {

// The window's content over a model that holds what one fetch gave.
struct WindowLayout {
    // The size of every window picture except the two narrow ones.
    QSize size = {940, 620};
    // The toolbar's sidebar toggle pressed once.
    bool toggled = false;
};

// Builds a model holding what one fetch gave (a snapshot, or none plus an optional failure text),
// selects the section, puts a view with fixed service values over it and writes one picture of the
// window, without the "-page" picture saveAtWindowSizes makes.
bool renderWindow(const QString& folder, const QString& name, std::optional<DashboardSnapshot> snapshot,
                  DashboardSection section, const std::string& failure = {}, WindowLayout layout = {}) {
    const std::unique_ptr<DashboardViewModel> model =
        test::fetchedDashboardModel(std::move(snapshot), failure);
    // Set on the model before the view is built over it.
    model->setSelectedSection(section);
    DashboardView view(
        *model,
        DashboardServiceValues{.serviceStatus = QStringLiteral("Running"),
                               .monitoringEnabled = true,
                               .helperServiceStatus = QStringLiteral("Not enabled"),
                               .helperServiceEnabled = false,
                               .helperServiceActionTitle = QStringLiteral("Enable Fan Control")},
        DashboardShellActions{},
        ProductInformation::orvella(QStringLiteral("1.0.0"), QStringLiteral("1.0.0")));
    view.resize(layout.size);
    view.show();
    QApplication::processEvents();
    // Called only after the view has been shown and its events processed.
    view.render();
    // The toggle is pressed after the first layout, and events are processed again so the grab
    // shows the sidebar's new state.
    if (layout.toggled) {
        view.sidebarAction()->trigger();
        QApplication::processEvents();
    }
    return save(view, folder, name);
}

bool renderSettings(const QString& folder, const QString& name, const CoolingCapability& capability) {
    // The typical snapshot with only its capability replaced; the view reads the capability back
    // from it.
    const DashboardSnapshot snapshot =
        test::changed(test::typicalShellSnapshot(fixtureEnd), {.capability = capability});
    SettingsView view(SettingsInputs{.capability = snapshot.capability(),
                                     .serviceStatus = QStringLiteral("Running"),
                                     .monitoringEnabled = true,
                                     .helperServiceStatus = QStringLiteral("Not enabled"),
                                     .helperServiceEnabled = false,
                                     .helperServiceActionTitle = QStringLiteral("Enable Fan Control")},
                      SettingsView::Actions{},
                      ProductInformation::orvella(QStringLiteral("1.0.0"), QStringLiteral("1.0.0")));
    // The first of windowSizes, written out here, so a change to that array does not reach the
    // settings pictures.
    view.resize(750, 660);
    view.show();
    QApplication::processEvents();
    bool ok = save(view, folder, name);
    // Both pictures are attempted; the window's result is kept in ok before the page is saved.
    return save(*view.widget(), folder, name + QStringLiteral("-page")) && ok;
}

// A null snapshot is allowed: the "popover-unavailable" picture passes nullptr.
bool renderPopover(const QString& folder, const QString& name, const DashboardSnapshot* snapshot) {
    StatusPopoverView view({});
    view.setSnapshot(snapshot);
    // Without it the background would not be filled from the palette, and the grab would not show
    // it.
    view.setAutoFillBackground(true);
    // Sized to its size hint, so the picture is as large as its contents and no larger.
    view.adjustSize();
    return save(view, folder, name);
}

} // namespace

bool renderShell(const QString& folder) {
    // Built once at the fixtures' end time and shared by the section, narrow and popover pictures;
    // the popover takes its address, which stays valid for the rest of this function.
    const DashboardSnapshot typical = test::typicalShellSnapshot(fixtureEnd);
    // No snapshot and no failure text give the connecting placeholder; the next call adds a
    // failure text for the unavailable one.
    bool ok =
        renderWindow(folder, QStringLiteral("window-connecting"), std::nullopt, DashboardSection::overview);
    ok = renderWindow(folder, QStringLiteral("window-unavailable"), std::nullopt, DashboardSection::overview,
                      "Could not connect to the agent: connection refused.") &&
         ok;
    // One picture per section, named "window-" followed by the section's raw value.
    for (const DashboardSection section : allDashboardSections) {
        ok = renderWindow(folder, QStringLiteral("window-") + QLatin1String(rawValue(section).data()),
                          typical, section) &&
             ok;
    }
    // The window's minimum size, too narrow for the sidebar beside the detail.
    const QSize narrowest(760, 540);
    ok = renderWindow(folder, QStringLiteral("window-narrow"), typical, DashboardSection::overview, {},
                      {.size = narrowest}) &&
         ok;
    // The same narrow window with the sidebar toggled, so it is pictured laid over the detail.
    ok = renderWindow(folder, QStringLiteral("window-narrow-sidebar"), typical, DashboardSection::overview,
                      {}, {.size = narrowest, .toggled = true}) &&
         ok;
    ok = renderSettings(folder, QStringLiteral("settings-controllable"),
                        CoolingCapability::controllable("mac16-5.fan-pair")) &&
         ok;
    ok = renderSettings(
             folder, QStringLiteral("settings-monitoring-only"),
             CoolingCapability::monitoringOnly(CoolingCapability::MonitoringOnlyReason::virtualMachine)) &&
         ok;
    ok = renderPopover(folder, QStringLiteral("popover"), &typical) && ok;
    // The popover without a snapshot.
    return renderPopover(folder, QStringLiteral("popover-unavailable"), nullptr) && ok;
}

} // namespace orvella::screenshots
