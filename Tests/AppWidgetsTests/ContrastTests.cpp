// Every text of every screen, the shell's popover, settings and window included, reads at 4.5:1 or better
// (WCAG AA) against what is painted behind it, in the light and the dark palette, and after a live switch
// from one to the other. The text's colour is the palette colour it is drawn in; the background is what the
// screen actually painted under it.
#include <AppFeatures/Cooling/Testing/CoolingFixtures.hpp>
#include <AppFeatures/CustomProfiles/Testing/CustomProfileFixtures.hpp>
#include <AppFeatures/History/Testing/HistoryFixtures.hpp>
#include <AppFeatures/Overview/Testing/OverviewFixtures.hpp>
#include <AppFeatures/Shell/Testing/FixedDashboard.hpp>
#include <AppFeatures/Shell/Testing/ShellFixtures.hpp>
#include <AppWidgets/Cooling/CoolingDecisionDisclosure.hpp>
#include <AppWidgets/Cooling/CoolingScreen.hpp>
#include <AppWidgets/CustomProfiles/CustomProfileEditor.hpp>
#include <AppWidgets/CustomProfiles/CustomProfileRowView.hpp>
#include <AppWidgets/Dashboard/DashboardView.hpp>
#include <AppWidgets/History/HistoryScreen.hpp>
#include <AppWidgets/History/HistorySharedState.hpp>
#include <AppWidgets/Kit/ConfirmationDialog.hpp>
#include <AppWidgets/Kit/Contrast.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <AppWidgets/Overview/CapsuleLabel.hpp>
#include <AppWidgets/Overview/ImpactScreen.hpp>
#include <AppWidgets/Overview/OverviewScreen.hpp>
#include <AppWidgets/Overview/WorkloadSignatureCard.hpp>
#include <AppWidgets/Popover/StatusPopoverView.hpp>
#include <AppWidgets/Settings/SettingsView.hpp>
#include <AppWidgets/Testing/ScreenPalettes.hpp>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvella::contrast_tests {
namespace {

// Every time-based fixture below gets this same end time, so their histories line up. The history
// selection is made 1500 before it.
constexpr double fixtureEnd = 1772474400;

// A screen in one state; `prepare` runs once it is shown (expanding sections, opening a dialog) and returns
// the windows to check: the screen, and any dialog it opened.
struct Scene {
    // Used in the failure messages and the scoped traces to say which scene failed.
    std::string name;
    // Builds the scene's top-level widget from scratch. `checkScene` calls it once for each
    // palette, so widgets are created under the palette being tested.
    std::function<std::unique_ptr<QWidget>()> make;
    // Runs after the window is shown and laid out. It returns the widgets whose text is checked,
    // which may be dialogs instead of, or as well as, the screen.
    std::function<std::vector<QWidget*>(QWidget&)> prepare;
};

// One text as painted: what it says, the colour it is drawn in, and the rectangle behind it in its window.
struct PaintedText {
    // The text is used to skip blank texts and to name the widget in failure messages.
    QString text;
    // The colour the text is drawn in: the palette colour the widget paints it with, or the colour
    // a button names for itself.
    QColor colour;
    // The rectangle in the page's coordinates where the background is sampled.
    QRect area;
};

// Returns nothing for a widget that needs no check: one hidden relative to `window`, a disabled
// one, an icon-only tool button, or a widget that is neither a button nor a label. The
// `titleColour` property is tested before the plain-button case, because a button that sets it
// does not draw its title in ButtonText.
std::optional<PaintedText> paintedText(const QWidget& widget, const QWidget& window) {
    if (!widget.isVisibleTo(&window) || !widget.isEnabled()) {
        // Inactive controls are exempt from the contrast guideline.
        return std::nullopt;
    }
    // The widget's rectangle mapped into the window. For example, a 100 by 30 button at (10, 20)
    // gives (10, 20, 100, 30).
    const QRect area(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    // A button that paints its own title (a prominent one, a sidebar row) says in which colour.
    if (const QVariant title = widget.property("titleColour"); title.isValid()) {
        // The rectangle loses 3 px on every side, so a 100 by 30 button is sampled over its inner
        // 94 by 24.
        return PaintedText{qobject_cast<const QAbstractButton*>(&widget)->text(), title.value<QColor>(),
                           area.adjusted(3, 3, -3, -3)};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        const auto* tool = qobject_cast<const QToolButton*>(&widget);
        if (tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) {
            return std::nullopt;
        }
        return PaintedText{button->text(), button->palette().color(QPalette::ButtonText),
                           area.adjusted(3, 3, -3, -3)};
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        // A label is sampled only over its contents rectangle, moved into window coordinates,
        // which leaves its margins out of the area.
        return PaintedText{
            label->text(), label->palette().color(label->foregroundRole()),
            QRect(label->contentsRect().topLeft() + area.topLeft(), label->contentsRect().size())};
    }
    if (const auto* capsule = qobject_cast<const CapsuleLabel*>(&widget)) {
        return PaintedText{capsule->text(), capsule->palette().color(capsule->foregroundRole()), area};
    }
    return std::nullopt;
}

// The colour that covers most of the area: the background, since text covers far less of it.
QColor dominantColour(const QImage& image, const QRect& area) {
    // Pixels are counted by their exact RGB value. The area is first clipped to the image, so any
    // part outside the image adds nothing.
    std::map<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    // When several colours tie, `max_element` keeps the first. Because the map is ordered by
    // value, that is the lowest QRgb.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    // An area entirely outside the image counts no pixels and gives an invalid QColor.
    return most == counts.end() ? QColor() : QColor::fromRgb(most->first);
}

// The window's content and the model it shows, which outlives it.
class DashboardWindowContent : public QWidget {
public:
    // `model_` is declared before `view_`, so the model exists when the view is built with a
    // reference to it. The view is given this widget as its parent and fills it with no margins.
    explicit DashboardWindowContent(std::unique_ptr<DashboardViewModel> model)
        : model_(std::move(model)),
          view_(new DashboardView(
              *model_, DashboardServiceValues{.serviceStatus = QStringLiteral("Not enabled")},
              DashboardShellActions{},
              ProductInformation::orvella(QStringLiteral("1.2"), QStringLiteral("45")), this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
    }
    // Members are destroyed before the QWidget base deletes its children. Without this explicit
    // delete, the view would still be alive after the model it refers to was gone.
    ~DashboardWindowContent() override { delete view_; }
    DashboardWindowContent(const DashboardWindowContent&) = delete;
    DashboardWindowContent& operator=(const DashboardWindowContent&) = delete;

private:
    std::unique_ptr<DashboardViewModel> model_;
    DashboardView* view_;
};

// The part of a window that holds its content: a scroll area's whole page, below the fold included.
QWidget& content(QWidget& window) {
    // A plain window is its own content. A scroll area with a page gives that page, so the whole
    // page is grabbed, including what lies outside the viewport.
    auto* scroll = qobject_cast<QScrollArea*>(&window);
    return scroll != nullptr && scroll->widget() != nullptr ? *scroll->widget() : window;
}

// Grabs the page once and then checks every descendant widget that paints non-blank text. The
// background is the dominant colour under the text, and the ink is the text colour run through
// `Contrast::over` with that background. Returns how many texts were checked, so a caller can tell
// a page that showed none.
int expectReadable(QWidget& window, const std::string& where) {
    QWidget& page = content(window);
    QApplication::processEvents();
    // Converting to RGB32 makes every pixel opaque. Equal colours then count as the same key in
    // `dominantColour`.
    const QImage image = page.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int checked = 0;
    for (const QWidget* widget : page.findChildren<QWidget*>()) {
        const std::optional<PaintedText> text = paintedText(*widget, page);
        if (!text || text->text.trimmed().isEmpty()) {
            continue;
        }
        const QColor background = dominantColour(image, text->area);
        const QColor ink = Contrast::over(text->colour, background);
        // Below the fold of a scroll area inside the window, the text would not be in the picture.
        EXPECT_TRUE(image.rect().contains(text->area)) << where << ": \"" << text->text.toStdString() << "\"";
        // The failure message gives the place, the text, the widget class and both colours, enough
        // to find the offending style.
        EXPECT_GE(Contrast::ratio(ink, background), Contrast::minimumForText)
            << where << ": \"" << text->text.toStdString() << "\" (" << widget->metaObject()->className()
            << ") " << ink.name().toStdString() << " on " << background.name().toStdString();
        ++checked;
    }
    return checked;
}

// Builds the typical machine with two custom profiles, the first one selected, and `requested`
// written into the given control state. The error, service status and action title are set so that
// the screen shows those texts too.
CoolingScreenInputs coolingInputs(CoolingProfile requested, cooling_testing::StateDescription state) {
    using namespace cooling_testing;
    SnapshotDescription snapshot = typicalMachine();
    snapshot.customProfiles = {customProfile(profileID(1), "Quiet desk"),
                               customProfile(profileID(2), "Render")};
    snapshot.selectedCustomProfileID = profileID(1);
    state.requested = requested;
    return CoolingScreenInputs{.snapshot = makeSnapshot(std::move(snapshot)),
                               .controlState = makeState(std::move(state)),
                               .actionError = QStringLiteral("The control service did not answer."),
                               .helperServiceStatus = QStringLiteral("Not registered"),
                               .helperServiceEnabled = false,
                               .helperServiceActionTitle = QStringLiteral("Enable Fan Control")};
}

// Opens the details section and the decision disclosure, so their texts are drawn and checked.
// Only the screen itself is returned.
std::vector<QWidget*> expandCooling(QWidget& window) {
    auto& screen = static_cast<CoolingScreen&>(window);
    screen.details()->setExpanded(true);
    screen.decisionDisclosure()->disclosure()->setExpanded(true);
    return {&screen};
}

// Builds a fresh list on each call, and each `make` captures its inputs by value. A scene can
// therefore be rebuilt for every palette without sharing widgets or state.
std::vector<Scene> scenes() {
    using namespace cooling_testing;
    std::vector<Scene> all;
    // Each smart profile requested in turn, so that each tint writes its "Active" caption; with the custom
    // list, an action error, the control service to set up, the decision and the details open.
    for (const CoolingProfile profile : smartCoolingProfiles) {
        // The scene name carries the profile's raw value, so a failure says which tint was
        // requested.
        all.push_back(
            {"cooling, " + std::string(rawValue(profile)) + " requested",
             [profile] {
                 return std::make_unique<CoolingScreen>(
                     coolingInputs(profile,
                                   {.effective = profile,
                                    .phase = CoolingControlPhase::awaitingHelperRegistration,
                                    .helper = HelperProvisioningStatus::notRegistered,
                                    .demand = 0.4,
                                    .reasonCodes = {"heat_debt", "cool_now"},
                                    .blockers = {CoolingControlBlocker(
                                        CoolingControlBlockerCode::helperNotRegistered, std::nullopt)}}),
                     CoolingScreen::Actions{});
             },
             expandCooling});
    }
    // A custom curve is requested while balanced is in effect and Cool Now is running.
    all.push_back({"cooling, custom curve requested, Cool Now running",
                   [] {
                       return std::make_unique<CoolingScreen>(
                           coolingInputs(CoolingProfile::custom, {.effective = CoolingProfile::balanced,
                                                                  .coolNow = coolNowRunning()}),
                           CoolingScreen::Actions{});
                   },
                   expandCooling});
    // Inputs with no control state and no custom profiles, for the screen's state before any
    // control data.
    all.push_back(
        {"cooling, no control state yet and no custom curves",
         [] {
             return std::make_unique<CoolingScreen>(
                 CoolingScreenInputs{.snapshot = makeSnapshot(typicalMachine()),
                                     .helperServiceStatus = QStringLiteral("Not registered"),
                                     .helperServiceActionTitle = QStringLiteral("Enable Fan Control")},
                 CoolingScreen::Actions{});
         },
         expandCooling});
    // A fanless machine whose cooling the system owns.
    all.push_back(
        {"cooling, fanless",
         [] {
             SnapshotDescription fanless = typicalMachine();
             fanless.capability = CoolingCapability::fanlessConfirmed("mac14-2.fanless");
             return std::make_unique<CoolingScreen>(
                 CoolingScreenInputs{.snapshot = makeSnapshot(std::move(fanless)),
                                     .controlState = makeState({.effective = CoolingProfile::appleSystem,
                                                                .phase = CoolingControlPhase::appleOwned})},
                 CoolingScreen::Actions{});
         },
         expandCooling});
    // The editor with an eight-point profile. Its two other arguments are fixed numbers from the
    // fixture.
    all.push_back({"custom profile editor",
                   [] {
                       return std::make_unique<CustomProfileEditor>(test::eightPointProfile(), 78.4,
                                                                    std::vector<double>{1850.2, 1903.7},
                                                                    CustomProfileEditor::SaveAction{});
                   },
                   [](QWidget& window) {
                       // Tall enough for every point row, which lie below the fold otherwise.
                       const auto* scroll = window.findChild<QScrollArea*>();
                       // The window grows by however much the content's minimum height exceeds the
                       // viewport. A 500 px viewport holding 800 px of rows grows the window by
                       // 300.
                       window.resize(window.width(), window.height() +
                                                         scroll->widget()->minimumSizeHint().height() -
                                                         scroll->viewport()->height());
                       return std::vector<QWidget*>{&window};
                   }});
    // Only the dialog is returned, so the check covers the confirmation and not the screen behind
    // it.
    all.push_back({"delete confirmation",
                   [] {
                       return std::make_unique<CoolingScreen>(coolingInputs(CoolingProfile::balanced, {}),
                                                              CoolingScreen::Actions{});
                   },
                   [](QWidget& window) {
                       auto& screen = static_cast<CoolingScreen&>(window);
                       // Triggering the first custom row's delete action is what opens the
                       // confirmation.
                       screen.customProfiles()->rows().at(0)->deleteAction()->trigger();
                       return std::vector<QWidget*>{screen.customProfiles()->deleteConfirmation()};
                   }});
    // Three overview states, each built from its own snapshot copied into the `make` lambda.
    for (const auto& [name, snapshot] : std::vector<std::pair<std::string, DashboardSnapshot>>{
             {"overview, nominal", test::nominalOverviewSnapshot(fixtureEnd)},
             {"overview, critical", test::criticalOverviewSnapshot(fixtureEnd)},
             {"overview, collecting", test::collectingOverviewSnapshot(fixtureEnd)}}) {
        all.push_back({name,
                       [snapshot] {
                           auto screen = std::make_unique<OverviewScreen>();
                           screen->setSnapshot(snapshot);
                           return screen;
                       },
                       [](QWidget& window) {
                           auto& screen = static_cast<OverviewScreen&>(window);
                           screen.setShowsAdvanced(true);
                           // The workload card can be absent, so its details are opened only when
                           // the card exists.
                           if (screen.workloadCard() != nullptr) {
                               screen.workloadCard()->details()->setExpanded(true);
                           }
                           return std::vector<QWidget*>{&screen};
                       }});
    }
    // Eight ranked impacts, checked as the screen shows them.
    all.push_back({"impact",
                   [] {
                       auto screen = std::make_unique<ImpactScreen>();
                       screen->setSnapshot(test::rankedImpactsSnapshot(8, fixtureEnd));
                       return screen;
                   },
                   [](QWidget& window) { return std::vector<QWidget*>{&window}; }});
    all.push_back(
        {"history, one hour with a selection",
         [] { return std::make_unique<HistoryScreen>(test::busyHistorySnapshot(720, 120, fixtureEnd)); },
         [](QWidget& window) {
             auto& screen = static_cast<HistoryScreen&>(window);
             // The viewport is copied, narrowed to the last hour and set back, so the state sees a
             // single change.
             HistoryViewport viewport = screen.state().viewport();
             viewport.selectRecent(HistoryRangePreset::oneHour);
             screen.state().setViewport(viewport);
             // Selecting a time inside that hour makes the selection's texts appear.
             screen.state().setSelectedTime(fixtureEnd - 1500);
             return std::vector<QWidget*>{&screen};
         }});
    // A history with no data, for the empty screen's texts.
    all.push_back({"history, empty",
                   [] { return std::make_unique<HistoryScreen>(test::historySnapshot({}, {}, fixtureEnd)); },
                   [](QWidget& window) { return std::vector<QWidget*>{&window}; }});
    // One shell snapshot serves both the popover and the settings scenes.
    const DashboardSnapshot shell = test::typicalShellSnapshot(fixtureEnd);
    for (const auto& [name, snapshot] : std::vector<std::pair<std::string, std::optional<DashboardSnapshot>>>{
             {"popover", shell}, {"popover, no snapshot", std::nullopt}}) {
        all.push_back({name,
                       [snapshot] {
                           // The popover gets an empty open action, since nothing here presses it.
                           auto popover = std::make_unique<StatusPopoverView>(std::function<void()>());
                           popover->setSnapshot(snapshot ? &*snapshot : nullptr);
                           // With auto-fill on, the view paints its own palette background, and
                           // that is what its texts are measured against in the grab.
                           popover->setAutoFillBackground(true);
                           return popover;
                       },
                       [](QWidget& window) {
                           // The popover is shrunk to its size hint, in place of the 750 by 660
                           // that `checkScene` gave it.
                           window.adjustSize();
                           return std::vector<QWidget*>{&window};
                       }});
    }
    // Each case gives a capability and whether the control service is enabled.
    struct SettingsCase {
        std::string name;
        CoolingCapability capability;
        bool helperServiceEnabled;
    };
    for (const SettingsCase& settings :
         {SettingsCase{"settings, controllable", CoolingCapability::controllable("mac16-5.fan-pair"), false},
          SettingsCase{"settings, controllable with the control service registered",
                       CoolingCapability::controllable("mac16-5.fan-pair"), true},
          SettingsCase{
              "settings, monitoring only",
              CoolingCapability::monitoringOnly(CoolingCapability::MonitoringOnlyReason::virtualMachine),
              false}}) {
        all.push_back(
            {settings.name,
             [shell, settings] {
                 // The capability is passed through a changed copy of the shell snapshot, the way
                 // the app derives it.
                 return std::make_unique<SettingsView>(
                     SettingsInputs{
                         .capability = test::changed(shell, {.capability = settings.capability}).capability(),
                         .serviceStatus = QStringLiteral("Running"),
                         .monitoringEnabled = true,
                         .helperServiceStatus = QStringLiteral("Not enabled"),
                         .helperServiceEnabled = settings.helperServiceEnabled,
                         .helperServiceActionTitle = QStringLiteral("Enable Fan Control")},
                     SettingsView::Actions{},
                     ProductInformation::orvella(QStringLiteral("1.2"), QStringLiteral("45")));
             },
             [](QWidget& window) {
                 // Opens the version history and clicks the delete-history button. This brings up
                 // the deletion confirmation, and the settings view and that dialog are both
                 // checked.
                 auto& screen = static_cast<SettingsView&>(window);
                 screen.versionHistory()->setExpanded(true);
                 screen.findChild<QAbstractButton*>(QStringLiteral("settings.delete-history"))->click();
                 return std::vector<QWidget*>{&screen, screen.deletionConfirmation()};
             }});
    }
    // The sidebar beside each placeholder.
    for (const auto& [name, failure] : std::vector<std::pair<std::string, std::string>>{
             {"window, connecting", ""}, {"window, monitoring unavailable", "Connection refused."}}) {
        // A dashboard model fetched with no snapshot and the case's failure text, so the window
        // shows a placeholder next to the sidebar.
        all.push_back({name,
                       [failure] {
                           return std::make_unique<DashboardWindowContent>(
                               test::fetchedDashboardModel(std::nullopt, failure));
                       },
                       [](QWidget& window) {
                           // Wide enough for the sidebar beside the detail.
                           window.resize(940, 620);
                           QApplication::processEvents();
                           return std::vector<QWidget*>{&window};
                       }});
    }
    return all;
}

// Restores the application's palette when a test ends.
class PaletteScope {
public:
    // Saves the application palette at construction and sets it back at destruction, so one test's
    // palette never leaks into the next.
    PaletteScope() : saved_(QApplication::palette()) {}
    ~PaletteScope() { QApplication::setPalette(saved_); }
    PaletteScope(const PaletteScope&) = delete;
    PaletteScope& operator=(const PaletteScope&) = delete;

private:
    QPalette saved_;
};

// The palette is set before `make`, so widgets are built under `built`. The window is shown and
// its events drained before `prepare`. `switchedTo` is applied only after `prepare`, so in the
// switch test everything built under the light palette must repaint correctly once the palette
// changes. Returns the total number of texts checked across all the windows `prepare` returned.
int checkScene(const Scene& scene, const QPalette& built, const std::optional<QPalette>& switchedTo) {
    QApplication::setPalette(built);
    const std::unique_ptr<QWidget> window = scene.make();
    window->resize(750, 660);
    window->show();
    QApplication::processEvents();
    const std::vector<QWidget*> windows = scene.prepare(*window);
    if (switchedTo) {
        QApplication::setPalette(*switchedTo);
    }
    int checked = 0;
    for (QWidget* shown : windows) {
        EXPECT_NE(shown, nullptr) << scene.name;
        if (shown != nullptr) {
            checked += expectReadable(*shown, scene.name);
        }
    }
    return checked;
}

// Each scene must check at least one text under each palette. A scene that drew nothing therefore
// fails instead of passing with no checks.
TEST(ScreenContrast, EveryTextReadsInTheLightAndTheDarkPalette) {
    const PaletteScope restore;
    for (const auto& [palette, name] :
         {std::pair{test::lightPalette(), "light"}, {test::darkPalette(), "dark"}}) {
        SCOPED_TRACE(name);
        for (const Scene& scene : scenes()) {
            EXPECT_GT(checkScene(scene, palette, std::nullopt), 0) << scene.name;
        }
    }
}

// Each scene is built and prepared under the light palette, then switched to dark before it is
// grabped and checked. The count is not required to be positive here.
TEST(ScreenContrast, EveryTextStaysReadableAcrossALiveSwitchFromLightToDark) {
    const PaletteScope restore;
    for (const Scene& scene : scenes()) {
        checkScene(scene, test::lightPalette(), test::darkPalette());
    }
}

} // namespace
} // namespace orvella::contrast_tests
