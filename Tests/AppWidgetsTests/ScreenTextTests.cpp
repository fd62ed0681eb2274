// Texts from data through every screen: names of custom profiles, action errors, process names and their
// evidence, workload names, blocker texts, the agent's reasons and failures, the services' statuses and this
// Mac's identity all show character for character, as plain text, on the cooling screen, its delete
// confirmation and editor, the overview, the impact screen, the popover, the settings and the window's
// placeholders; and no label of any screen, the history screen's included, reads its text as markup.
#include "ShownText.hpp"

#include <AppFeatures/Cooling/Testing/CoolingFixtures.hpp>
#include <AppFeatures/History/Testing/HistoryFixtures.hpp>
#include <AppFeatures/Overview/Testing/OverviewFixtures.hpp>
#include <AppFeatures/Shell/Testing/FixedDashboard.hpp>
#include <AppFeatures/Shell/Testing/ShellFixtures.hpp>
#include <AppWidgets/Cooling/CoolingDecisionDisclosure.hpp>
#include <AppWidgets/Cooling/CoolingScreen.hpp>
#include <AppWidgets/CustomProfiles/CustomProfileRowView.hpp>
#include <AppWidgets/Dashboard/ConnectionPlaceholder.hpp>
#include <AppWidgets/Dashboard/DashboardView.hpp>
#include <AppWidgets/History/HistoryScreen.hpp>
#include <AppWidgets/Kit/Disclosure.hpp>
#include <AppWidgets/Overview/ImpactScreen.hpp>
#include <AppWidgets/Overview/OverviewScreen.hpp>
#include <AppWidgets/Overview/WorkloadSignatureCard.hpp>
#include <AppWidgets/Popover/StatusPopoverView.hpp>
#include <AppWidgets/Settings/SettingsView.hpp>
#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace orvella::screen_text_tests {
namespace {

// Each would lose characters, gain formatting, load an image or turn into a link or shortcut somewhere if
// it were read as more than text.
const std::string profileName = "<u>Quiet</u> R&D";
const std::string actionError = "Agent said: <b>no</b> <img src=\"/tmp/x.png\">";
const std::string processName = "<i>renderd</i>";
const std::string evidence = "<a href=\"https://example.com\">Heavy</a> I/O";
const std::string workloadName = "<b>Build</b> &amp; test";
const std::string executable = "<u>clang</u>";
const std::string blockerDetail = "<img src=\"fan.png\">Fan 2 & <b>slow</b>";
const std::string degradedReason = "<s>Layout</s> 1 &lt; 2";
const std::string reasonCode = "<b>heat_debt</b>";
const std::string serviceStatus = "<i>Not registered</i>";
const std::string serviceActionTitle = "Enable & <b>approve</b>";
const std::string agentFailure = "Connection refused: <a href=\"x\">agent</a> & <b>helper</b>";
const std::string modelIdentifier = "<b>Mac</b>16,5";
const std::string systemVersion = "15.5 <i>beta</i>";

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// What a user reads in the visible part of a window: label texts, button titles, tooltips and fields.
std::vector<std::string> shownTexts(const QWidget& root) {
    std::vector<std::string> shown;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root)) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            shown.push_back(test::shownLabelText(*label).toStdString());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            shown.push_back(test::shownButtonTitle(button->text()).toStdString());
        } else if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
            shown.push_back(field->text().toStdString());
        }
        if (!widget->toolTip().isEmpty()) {
            shown.push_back(test::shownToolTip(widget->toolTip()).toStdString());
        }
    }
    return shown;
}

void expectShownAsWritten(const QWidget& root, const std::vector<std::string>& texts) {
    const std::vector<std::string> shown = shownTexts(root);
    for (const std::string& text : texts) {
        const bool found = std::any_of(shown.begin(), shown.end(), [&text](const std::string& candidate) {
            return candidate.find(text) != std::string::npos;
        });
        EXPECT_TRUE(found) << root.objectName().toStdString() << " does not show \"" << text
                           << "\" as written";
    }
    // A label that is added later cannot forget it: every label of the screens is plain text.
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText)
            << root.objectName().toStdString() << ": a " << label->metaObject()->className() << " \""
            << label->text().toStdString() << "\"";
        EXPECT_FALSE(label->openExternalLinks());
    }
}

template <typename Screen> void show(Screen& screen) {
    screen.resize(900, 700);
    screen.show();
    QApplication::processEvents();
}

CoolingScreenInputs coolingInputs(CoolingCapability capability, cooling_testing::StateDescription state,
                                  std::optional<CoolingIntent> pending = std::nullopt) {
    using namespace cooling_testing;
    const CustomCoolingProfile custom = customProfile(profileID(1), profileName);
    SnapshotDescription snapshot = typicalMachine();
    snapshot.capability = std::move(capability);
    snapshot.customProfiles = {custom};
    snapshot.selectedCustomProfileID = custom.id();
    return CoolingScreenInputs{.snapshot = makeSnapshot(std::move(snapshot)),
                               .controlState = makeState(std::move(state)),
                               .pendingIntent = std::move(pending),
                               .actionError = qt(actionError),
                               .helperServiceStatus = qt(serviceStatus),
                               .helperServiceEnabled = false,
                               .helperServiceActionTitle = qt(serviceActionTitle)};
}

TEST(ScreenTexts, TheCoolingScreenShowsNamesErrorsBlockersAndReasonsAsWritten) {
    using namespace cooling_testing;
    // A custom curve in force on a degraded machine, blocked, with an action error and reasons.
    CoolingScreen custom(coolingInputs(CoolingCapability::degraded(degradedReason),
                                       {.requested = CoolingProfile::custom,
                                        .effective = CoolingProfile::custom,
                                        .phase = CoolingControlPhase::degraded,
                                        .reasonCodes = {reasonCode},
                                        .blockers = {CoolingControlBlocker(
                                            CoolingControlBlockerCode::safetyFault, blockerDetail)}}),
                         {});
    custom.setObjectName(QStringLiteral("cooling, custom curve in force"));
    show(custom);
    custom.details()->setExpanded(true);
    expectShownAsWritten(custom, {profileName, actionError, blockerDetail, degradedReason, reasonCode});

    // The same curve requested but not yet effective, while a save of it is on its way, and the control
    // service to set up.
    CoolingScreen requested(
        coolingInputs(CoolingCapability::controllable("<b>cell</b>"),
                      {.requested = CoolingProfile::custom,
                       .effective = CoolingProfile::balanced,
                       .phase = CoolingControlPhase::awaitingHelperRegistration,
                       .helper = HelperProvisioningStatus::notRegistered},
                      CoolingIntent::saveCustomProfile(customProfile(profileID(1), profileName))),
        {});
    requested.setObjectName(QStringLiteral("cooling, custom curve requested"));
    show(requested);
    requested.details()->setExpanded(true);
    expectShownAsWritten(requested, {"Requested: " + profileName, "Saving and applying " + profileName,
                                     serviceStatus, serviceActionTitle, "<b>cell</b>"});
}

TEST(ScreenTexts, TheDeleteConfirmationAndTheEditorShowTheProfileNameAsWritten) {
    using namespace cooling_testing;
    CoolingScreen screen(coolingInputs(CoolingCapability::controllable("mac16-5.fan-pair"), {}), {});
    show(screen);
    CustomProfileRowView* row = screen.customProfiles()->rows().at(0);
    row->deleteAction()->trigger();
    QWidget* confirmation = screen.customProfiles()->deleteConfirmation();
    ASSERT_NE(confirmation, nullptr);
    confirmation->setObjectName(QStringLiteral("delete confirmation"));
    QApplication::processEvents();
    expectShownAsWritten(*confirmation, {"Delete " + profileName,
                                         "The " + profileName + " curve will be removed from this Mac."});
    confirmation->close();

    row->editAction()->trigger();
    QWidget* editor = screen.customProfiles()->editor();
    ASSERT_NE(editor, nullptr);
    QApplication::processEvents();
    expectShownAsWritten(*editor, {profileName});
}

TEST(ScreenTexts, TheOverviewAndImpactScreensShowProcessAndWorkloadNamesAsWritten) {
    const DashboardSnapshot snapshot = test::snapshot(
        {.impacts = {test::impact({.name = processName, .evidence = {evidence, "High memory"}})},
         .matches = {test::match({.name = workloadName, .executables = {executable, "ld"}})}});

    OverviewScreen overview;
    overview.setSnapshot(snapshot);
    show(overview);
    ASSERT_NE(overview.workloadCard(), nullptr);
    overview.workloadCard()->details()->setExpanded(true);
    expectShownAsWritten(overview, {processName, evidence, workloadName, executable});

    ImpactScreen impact;
    impact.setSnapshot(snapshot);
    show(impact);
    expectShownAsWritten(impact, {processName, evidence});

    // The history screen shows no text from data, and its labels are plain all the same.
    HistoryScreen history(test::busyHistorySnapshot(120, 60, 1.77e9));
    show(history);
    expectShownAsWritten(history, {});
}

TEST(ScreenTexts, ThePopoverShowsTheHeaviestAppsNameAsWritten) {
    StatusPopoverView popover({});
    popover.setObjectName(QStringLiteral("popover"));
    const DashboardSnapshot snapshot = test::snapshot({.impacts = {test::impact({.name = processName})}});
    popover.setSnapshot(&snapshot);
    popover.show();
    QApplication::processEvents();
    expectShownAsWritten(popover, {processName});

    popover.setSnapshot(nullptr);
    popover.setObjectName(QStringLiteral("popover without a snapshot"));
    expectShownAsWritten(popover, {});
}

TEST(ScreenTexts, TheSettingsShowTheServicesAndThisMacAsWritten) {
    const DashboardSnapshot typical = test::typicalShellSnapshot();
    for (const bool controllable : {true, false}) {
        CapabilitySnapshot capability = typical.capability();
        capability.cooling =
            controllable
                ? CoolingCapability::controllable("mac16-5.fan-pair")
                : CoolingCapability::monitoringOnly(CoolingCapability::MonitoringOnlyReason::virtualMachine);
        capability.hardware.modelIdentifier = modelIdentifier;
        capability.operatingSystem.version = systemVersion;
        SettingsView settings(SettingsInputs{.capability = capability,
                                             .serviceStatus = qt(serviceStatus),
                                             .monitoringEnabled = true,
                                             .helperServiceStatus = qt(serviceStatus),
                                             .helperServiceEnabled = false,
                                             .helperServiceActionTitle = qt(serviceActionTitle)},
                              {}, ProductInformation::orvella(QStringLiteral("1.2"), QStringLiteral("45")));
        settings.setObjectName(controllable ? QStringLiteral("settings, controllable")
                                            : QStringLiteral("settings, monitoring only"));
        show(settings);
        std::vector<std::string> expected{serviceStatus, modelIdentifier, systemVersion + " (24F74)"};
        if (controllable) {
            expected.push_back(serviceActionTitle);
        }
        expectShownAsWritten(settings, expected);
    }
}

TEST(ScreenTexts, TheWindowsPlaceholdersShowTheAgentsFailureAndTheServiceStatusAsWritten) {
    for (const std::string& failure : {std::string(), agentFailure}) {
        const auto model = test::fetchedDashboardModel(std::nullopt, failure);
        DashboardView view(*model, DashboardServiceValues{.serviceStatus = qt(serviceStatus)},
                           DashboardShellActions{},
                           ProductInformation::orvella(QStringLiteral("1.2"), QStringLiteral("45")));
        view.setObjectName(failure.empty() ? QStringLiteral("window, connecting")
                                           : QStringLiteral("window, monitoring unavailable"));
        view.resize(940, 620);
        view.show();
        QApplication::processEvents();
        ASSERT_TRUE(view.placeholder()->isVisible());
        std::vector<std::string> expected{serviceStatus};
        if (!failure.empty()) {
            expected.push_back(failure);
        }
        expectShownAsWritten(view, expected);
    }
}

} // namespace
} // namespace orvella::screen_text_tests
